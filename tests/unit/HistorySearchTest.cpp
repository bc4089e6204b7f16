// SPDX-License-Identifier: GPL-3.0-or-later
//
// Finding lines again: words and beginnings of words, by partner (the board
// counting as one), by date, newest first; what the user types never changes
// what the search does; a hit's neighbours and its conversation's day; reading
// while the store writes, without changing the file.

#include "HistoryTesting.h"
#include "TempFiles.h"

#include "history/HistorySearch.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

using namespace tolvex::history;
using namespace tolvex::history::test;

namespace {

// These three come before givenLines() and SearchCases for a reason: the table's initialiser calls
// givenLines() before main() runs, and that copies them, so they must be constructed by then.
const Conversation Ann = Conversation::with(QStringLiteral("ann"));
const Conversation Bob = Conversation::with(QStringLiteral("bob"));
const Conversation Board = Conversation::board();

// Three days of conversations, ten days ago.
QDateTime at(int day, int hour, int minute)
{
    // Days count from ten days ago: at(0, ...) is that day, at(2, ...) eight days ago and at(-5,
    // ...) fifteen. Relative dates keep the lines equally old whenever the tests run, so their age
    // never brings them near a retention limit.
    return QDateTime(QDate::currentDate().addDays(-10 + day), QTime(hour, minute));
}

struct Given {
    QDateTime time;
    Conversation conversation;
    LineKind kind;
    QString text;
};

// The tests name these lines by their position, 0 to 12, and newestFirst() takes a higher number
// for a newer line. A new line therefore belongs at the end with a later time, and the expected
// lists have to be gone through for the words it adds.
const QList<Given>& givenLines()
{
    static const QList<Given> lines = {
        {at(0, 10, 0), Ann, LineKind::MessageIn,
         QStringLiteral("<ann> the coffee machine is broken again")},
        {at(0, 10, 1), Ann, LineKind::MessageOut, QStringLiteral("<me> which one?")},
        {at(0, 10, 2), Board, LineKind::MessageIn,
         QStringLiteral("<eve> Coffee is ready in the kitchen")},
        {at(0, 10, 3), Ann, LineKind::MessageIn, QStringLiteral("<ann> the one by the stairs")},
        {at(0, 10, 4), Bob, LineKind::MessageIn, QStringLiteral("<bob> lunch at noon?")},
        {at(0, 10, 5), Ann, LineKind::MessageOut, QStringLiteral("<me> I'll have a look")},
        {at(1, 9, 0), Board, LineKind::MessageIn,
         QStringLiteral("<ann> Café au lait for everyone")},
        {at(1, 9, 1), Board, LineKind::MessageIn, QStringLiteral("<bob> don't forget the meeting")},
        // The partner came back with her name in capitals: the same
        // conversation.
        {at(1, 9, 2), Conversation::with(QStringLiteral("ANN")), LineKind::MessageIn,
         QStringLiteral("<ANN> the coffee is fixed")},
        {at(1, 9, 3), Conversation::with(QStringLiteral("carol")), LineKind::MsgEcho,
         QStringLiteral("*carol* -> see you at the café")},
        {at(1, 9, 4), Bob, LineKind::BusyReply, QStringLiteral("bob (out to lunch)")},
        {at(2, 8, 0), Ann, LineKind::MessageIn, QStringLiteral("<ann> coffeehouse tomorrow?")},
        {at(2, 8, 1), Conversation::with(QStringLiteral("dave")), LineKind::Error,
         QStringLiteral("error text unrelated")},
    };
    return lines;
}

// The texts, newest first, of the given lines with these numbers.
QStringList newestFirst(std::initializer_list<int> numbers)
{
    QList<int> sorted(numbers);
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    QStringList texts;
    for (const int n : sorted)
        texts << givenLines().at(n).text;
    return texts;
}

// One database for a whole suite, as these tests only read it. GoogleTest calls the two static
// functions once for each suite derived from this class, one suite after the other, so Search and
// Reading each get a fresh folder through the same pointer.
class Searching : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_folder = new QTemporaryDir;
        // The store lives only inside this function, so it is closed before the first test opens a
        // reader.
        HistoryStore store(path());
        for (const Given& given : givenLines())
            store.append(makeLine(given.conversation, given.text, given.kind, given.time));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    // Valid only between SetUpTestSuite() and TearDownTestSuite(); outside them the pointer is
    // null.
    static QString path() { return s_folder->filePath(QStringLiteral("history.sqlite")); }

private:
    static inline QTemporaryDir* s_folder = nullptr;
};

// One query and the texts it must find, newest first. The fields after the name follow the order
// of HistoryQuery, to which they are passed one by one.
struct SearchCase {
    const char* name;
    QString words;
    // Without a value the search covers all conversations. The board is a value of its own and not
    // the lack of one.
    std::optional<Conversation> conversation;
    // The first moment included; a date left unset puts no bound on this side.
    QDateTime from;
    QDateTime to;
    int limit;
    QStringList expected;
};

const SearchCase SearchCases[] = {
    {"word", QStringLiteral("coffee"), {}, {}, {}, 100, newestFirst({0, 2, 8})},
    {"word_in_capitals", QStringLiteral("COFFEE"), {}, {}, {}, 100, newestFirst({0, 2, 8})},
    {"beginning_of_a_word", QStringLiteral("coffee*"), {}, {}, {}, 100, newestFirst({0, 2, 8, 11})},
    {"part_of_a_word_is_no_word", QStringLiteral("caf"), {}, {}, {}, 100, {}},
    {"beginning_of_one_letter",
     QStringLiteral("c*"),
     {},
     {},
     {},
     100,
     newestFirst({0, 2, 6, 8, 9, 11})},
    {"beginning_of_no_word", QStringLiteral("zebr*"), {}, {}, {}, 100, {}},
    {"beginnings_of_two_words", QStringLiteral("cof* bro*"), {}, {}, {}, 100, newestFirst({0})},
    {"accents_aside", QStringLiteral("cafe"), {}, {}, {}, 100, newestFirst({6, 9})},
    {"beginning_with_an_accent", QStringLiteral("CAFÉ*"), {}, {}, {}, 100, newestFirst({6, 9})},
    {"every_word_must_occur", QStringLiteral("broken coffee"), {}, {}, {}, 100, newestFirst({0})},
    {"word_with_an_apostrophe", QStringLiteral("don't"), {}, {}, {}, 100, newestFirst({7})},
    {"a_writers_nickname", QStringLiteral("eve"), {}, {}, {}, 100, newestFirst({2})},
    {"one_partner", QStringLiteral("the"), Ann, {}, {}, 100, newestFirst({0, 3, 8})},
    {"partner_in_other_letters",
     QStringLiteral("the"),
     Conversation::with(QStringLiteral("aNn")),
     {},
     {},
     100,
     newestFirst({0, 3, 8})},
    {"everything_of_a_partner", QString(), Bob, {}, {}, 100, newestFirst({4, 10})},
    {"the_board_is_a_conversation", QString(), Board, {}, {}, 100, newestFirst({2, 6, 7})},
    {"word_not_in_that_conversation", QStringLiteral("lunch"), Board, {}, {}, 100, {}},
    {"unknown_partner", QString(), Conversation::with(QStringLiteral("zoe")), {}, {}, 100, {}},
    {"one_day", QStringLiteral("coffee"), {}, at(1, 0, 0), at(2, 0, 0), 100, newestFirst({8})},
    {"from_a_day_on", QString(), {}, at(2, 0, 0), {}, 100, newestFirst({11, 12})},
    {"before_a_day", QString(), {}, {}, at(1, 0, 0), 100, newestFirst({0, 1, 2, 3, 4, 5})},
    {"within_minutes", QString(), {}, at(0, 10, 2), at(0, 10, 4), 100, newestFirst({2, 3})},
    {"days_without_lines", QString(), {}, at(-5, 0, 0), at(-3, 0, 0), 100, {}},
    {"partner_and_day", QString(), Ann, at(0, 0, 0), at(1, 0, 0), 100, newestFirst({0, 1, 3, 5})},
    {"limit", QString(), {}, {}, {}, 2, newestFirst({11, 12})},
    {"limit_with_words", QStringLiteral("coffee*"), {}, {}, {}, 1, newestFirst({11})},
    {"blanks_put_no_condition",
     QStringLiteral("   "),
     {},
     {},
     {},
     100,
     newestFirst({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
    {"punctuation_alone_finds_nothing", QStringLiteral("?! ..."), {}, {}, {}, 100, {}},
    // Typed text stays words, whatever the query language would make of it.
    {"quotes_and_or", QStringLiteral("coffee\" OR \"lunch"), {}, {}, {}, 100, {}},
    {"or_between_words", QStringLiteral("lunch OR coffee"), {}, {}, {}, 100, {}},
    {"not_between_words", QStringLiteral("coffee NOT broken"), {}, {}, {}, 100, {}},
    {"near_group", QStringLiteral("NEAR(coffee lunch)"), {}, {}, {}, 100, {}},
    {"column_filter", QStringLiteral("text:coffee"), {}, {}, {}, 100, {}},
    {"column_list", QStringLiteral("{text conversation}:coffee"), {}, {}, {}, 100, {}},
    {"minus_is_no_operator", QStringLiteral("-coffee"), {}, {}, {}, 100, newestFirst({0, 2, 8})},
    {"caret_is_no_operator", QStringLiteral("^coffee"), {}, {}, {}, 100, newestFirst({0, 2, 8})},
    {"star_alone", QStringLiteral("*"), {}, {}, {}, 100, {}},
    {"lone_quote", QStringLiteral("\""), {}, {}, {}, 100, {}},
    {"sql", QStringLiteral("'; DROP TABLE lines; --"), {}, {}, {}, 100, {}},
    {"conversation_mark", QChar(0xE000) + QStringLiteral("1"), {}, {}, {}, 100, {}},
    {"conversation_mark_beginning", QChar(0xE000) + QStringLiteral("*"), {}, {}, {}, 100, {}},
};

class Search : public Searching, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, FindsTheLinesNewestFirst)
{
    const SearchCase& c = GetParam();
    HistoryReader reader(path());
    // A reader that is not open answers with an empty list, which would let the cases that expect
    // nothing pass for the wrong reason. The check of lastError() after the search guards against
    // a failed query in the same way.
    ASSERT_TRUE(reader.isOpen()) << qPrintable(reader.lastError());
    const QList<HistoryLine> found =
        reader.search(HistoryQuery{c.words, c.conversation, c.from, c.to, c.limit});
    EXPECT_TRUE(reader.lastError().isEmpty()) << qPrintable(reader.lastError());
    EXPECT_EQ(textsOf(found), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Search, ::testing::ValuesIn(SearchCases),
                         [](const auto& param) { return std::string(param.param.name); });

class Reading : public Searching {
protected:
    // Looks up the id the store gave a line, by its text, which no two of the given lines share.
    // The limit of 100 covers all 13. A missing text is recorded as a failure and gives 0, but the
    // calling test goes on.
    qint64 idOf(HistoryReader& reader, const QString& text)
    {
        for (const HistoryLine& line : reader.search(HistoryQuery{QString(), {}, {}, {}, 100})) {
            if (line.text == text)
                return line.id;
        }
        ADD_FAILURE() << "no line " << qPrintable(text);
        return 0;
    }
};

TEST_F(Reading, ShowsAHitsNeighboursInItsConversation)
{
    HistoryReader reader(path());
    const qint64 hit = idOf(reader, givenLines().at(3).text);
    EXPECT_EQ(
        textsOf(reader.neighbours(hit, 1, 1)),
        (QStringList{givenLines().at(1).text, givenLines().at(3).text, givenLines().at(5).text}));
    // As far as there are lines, across days.
    EXPECT_EQ(
        textsOf(reader.neighbours(hit, 5, 5)),
        (QStringList{givenLines().at(0).text, givenLines().at(1).text, givenLines().at(3).text,
                     givenLines().at(5).text, givenLines().at(8).text, givenLines().at(11).text}));
    // The hit itself is part of the answer, even with no neighbours asked for. An id that does not
    // exist gives an empty list.
    EXPECT_EQ(textsOf(reader.neighbours(hit, 0, 0)), QStringList{givenLines().at(3).text});
    EXPECT_TRUE(reader.neighbours(999999, 2, 2).isEmpty());
}

TEST_F(Reading, ShowsTheConversationsDayAroundAHit)
{
    HistoryReader reader(path());
    const qint64 hit = idOf(reader, givenLines().at(3).text);
    EXPECT_EQ(textsOf(reader.dayAround(hit)),
              (QStringList{givenLines().at(0).text, givenLines().at(1).text,
                           givenLines().at(3).text, givenLines().at(5).text}));
    // Too many for the limit: the nearest ones, as many on each side as
    // there are room and lines.
    EXPECT_EQ(
        textsOf(reader.dayAround(hit, 3)),
        (QStringList{givenLines().at(1).text, givenLines().at(3).text, givenLines().at(5).text}));
    // The day's first line has nothing before it, so the room for two more goes to the lines after
    // it: 0, 1 and 3.
    const qint64 first = idOf(reader, givenLines().at(0).text);
    EXPECT_EQ(
        textsOf(reader.dayAround(first, 3)),
        (QStringList{givenLines().at(0).text, givenLines().at(1).text, givenLines().at(3).text}));
    // The next day holds one line of hers; the board's lines are no part of
    // her conversation.
    const qint64 nextDay = idOf(reader, givenLines().at(8).text);
    EXPECT_EQ(textsOf(reader.dayAround(nextDay)), QStringList{givenLines().at(8).text});
    const qint64 board = idOf(reader, givenLines().at(6).text);
    EXPECT_EQ(textsOf(reader.dayAround(board)),
              (QStringList{givenLines().at(6).text, givenLines().at(7).text}));
}

TEST_F(Reading, ListsTheConversationsBoardFirst)
{
    HistoryReader reader(path());
    const QList<Conversation> conversations = reader.conversations();
    QStringList names;
    for (const Conversation& conversation : conversations)
        names << (conversation.isBoard() ? QStringLiteral("(board)") : conversation.partner());
    // A partner goes by the spelling of her latest line (she wrote as "ANN"
    // once, and as "ann" again after that).
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("(board)"), QStringLiteral("ann"), QStringLiteral("bob"),
                           QStringLiteral("carol"), QStringLiteral("dave")}));
}

TEST_F(Reading, NeverChangesTheFile)
{
    // The whole file is compared byte for byte. It must not be empty, or two failed readings would
    // count as equal.
    const QByteArray before = tolvex::test::fileBytes(path());
    ASSERT_FALSE(before.isEmpty());
    {
        // Runs all the kinds of query, including the odd typed ones, and closes the reader before
        // the file is read again, so that a change made on closing would show too.
        HistoryReader reader(path());
        for (const SearchCase& c : SearchCases)
            reader.search(HistoryQuery{c.words, c.conversation, c.from, c.to, c.limit});
        reader.dayAround(1);
        reader.neighbours(1, 3, 3);
        reader.conversations();
    }
    EXPECT_EQ(tolvex::test::fileBytes(path()), before);
    RawDatabase db(path(), true);
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM lines")),
              QString::number(givenLines().size()));
}

namespace {

/// The answers a search on its own thread gives, once `count` came or the
/// time is up.
struct Answers {
    // The three lists run in parallel: entry i of each belongs to the same answer.
    QList<int> requests;
    QList<QList<HistoryHit>> hits;
    QStringList errors;
};

// Connects first and asks afterwards, then runs an event loop in which the answers arrive. After
// the count is reached it listens for another 200 ms, so that an answer too many is caught as
// well. If too few come, the loop ends after 10 seconds and the caller finds fewer entries than it
// expected.
Answers answersOf(HistorySearch& search, const std::function<void()>& ask, int count)
{
    Answers answers;
    QEventLoop loop;
    // The loop is the receiver, so the lambda runs on this thread, where the answers can be filled
    // without a lock, and the connection ends together with the local variables it refers to.
    QObject::connect(&search, &HistorySearch::searched, &loop,
                     [&](int request, const QList<HistoryHit>& hits, const QString& error) {
                         answers.requests << request;
                         answers.hits << hits;
                         answers.errors << error;
                         if (answers.requests.size() >= count)
                             QTimer::singleShot(200, &loop, &QEventLoop::quit);
                     });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ask();
    loop.exec();
    return answers;
}

} // namespace

TEST_F(Reading, OnItsOwnThreadAnswersOnlyTheNewestQuestionWithTheHitsNeighbours)
{
    HistorySearch search(path());
    int newest = 0;
    const Answers answers = answersOf(
        search,
        [&] {
            // Asked faster than it is answered, as typing does.
            for (const char* words : {"c*", "co*", "coffee", "noon"})
                newest =
                    search.search(HistoryQuery{QString::fromLatin1(words), {}, {}, {}, 100}, 1);
        },
        1);
    // search() returns the number of the request, and the last of the four is left in newest. One
    // answer with that number means the three earlier questions were dropped without a word.
    ASSERT_EQ(answers.requests, QList<int>{newest});
    ASSERT_EQ(answers.errors, QStringList{QString()});
    ASSERT_EQ(answers.hits[0].size(), 1);
    const HistoryHit& hit = answers.hits[0][0];
    EXPECT_EQ(hit.line.text, givenLines().at(4).text);
    // Bob's conversation has nothing before the hit.
    EXPECT_TRUE(hit.before.isEmpty());
    EXPECT_EQ(textsOf(hit.after), QStringList{givenLines().at(10).text});
}

// For tests that need a history of their own: there is no database at databasePath() until a test
// creates a store there.
class ReadingAlone : public HistoryTest {};

TEST_F(ReadingAlone, SaysSoWhenThereIsNoHistory)
{
    // Reading must not create the file: the error is still there after a search, and the last
    // check finds that nothing was made on disk.
    HistoryReader reader(databasePath());
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.search(HistoryQuery{QStringLiteral("x"), {}, {}, {}, 5}).isEmpty());
    EXPECT_EQ(reader.lastError(),
              QStringLiteral("The history cannot be read: there is no history yet (%1).")
                  .arg(databasePath()));
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

TEST_F(ReadingAlone, FindsTheBeginningOfManyWordsAtOnce)
{
    // More words begin alike than are looked up one by one: the index goes
    // through all of them itself.
    {
        HistoryStore store(databasePath());
        for (int n = 0; n < 600; ++n)
            store.append(makeLine(Ann, QStringLiteral("<ann> prefix%1 and more").arg(n)));
        store.append(makeLine(Ann, QStringLiteral("<ann> a prefix alone")));
        ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    }
    HistoryReader reader(databasePath());
    // prefix0 to prefix599 are 600 words, and the bare "prefix" makes 601, since a beginning also
    // matches the word that is nothing more. In the same way "prefix59*" finds prefix59 and
    // prefix590 to prefix599, which are 11.
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("prefix*"), {}, {}, {}, 1000}).size(), 601);
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("prefix59*"), {}, {}, {}, 1000}).size(),
              11);
    // The limit and the partner still hold when this many words match: 5 lines out of 601.
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("prefix*"), Ann, {}, {}, 5}).size(), 5);
    EXPECT_TRUE(reader.lastError().isEmpty()) << qPrintable(reader.lastError());
}

TEST_F(ReadingAlone, ReadsWhileTheStoreWrites)
{
    HistoryStore store(databasePath());
    // Flushed before the reader is made, because a reader cannot open a history whose file does
    // not exist yet.
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    constexpr int Lines = 20000;
    std::atomic<bool> writing = true;
    // Appends from a second thread while this one searches. The flag goes down after the last
    // append, so the loop below overlaps with the writing for as long as it lasts.
    std::thread producer([&] {
        for (int n = 0; n < Lines; ++n)
            store.append(makeLine(Ann, QStringLiteral("<ann> busy line %1").arg(n)));
        writing = false;
    });
    HistoryReader reader(databasePath());
    ASSERT_TRUE(reader.isOpen()) << qPrintable(reader.lastError());
    qsizetype seen = 0;
    int searches = 0;
    // At least five searches take place even if the producer is done at once. The limit of 100000
    // is above the 20000 lines, so it never cuts off the oldest line, which the checks below
    // depend on.
    while (writing || searches < 5) {
        const QList<HistoryLine> found =
            reader.search(HistoryQuery{QStringLiteral("busy"), Ann, {}, {}, 100000});
        ASSERT_TRUE(reader.lastError().isEmpty()) << qPrintable(reader.lastError());
        // What a reader sees only grows, and always from the first line on.
        ASSERT_GE(found.size(), seen);
        if (!found.isEmpty()) {
            ASSERT_EQ(found.last().text, QStringLiteral("<ann> busy line 0"));
        }
        seen = found.size();
        ++searches;
    }
    producer.join();
    // The producer may be done while lines still wait in the store. After the join and this flush
    // all 20000 must be found.
    ASSERT_TRUE(store.flush()) << qPrintable(store.offMessage());
    EXPECT_EQ(reader.search(HistoryQuery{QStringLiteral("busy"), {}, {}, {}, 100000}).size(),
              Lines);
}

} // namespace

TEST_F(ReadingAlone, OnItsOwnThreadAHistoryNotMadeYetIsEmptyWithoutComplaint)
{
    // Unlike HistoryReader, which reports a missing history as an error, the search on its own
    // thread gives an empty error and no hits. It still answers once, so whoever asked is not left
    // waiting, and it does not create the file.
    HistorySearch search(databasePath());
    const Answers answers = answersOf(
        search,
        [&] {
            search.search(HistoryQuery{QStringLiteral("x"), {}, {}, {}, 5});
        },
        1);
    EXPECT_EQ(answers.errors, QStringList{QString()});
    ASSERT_EQ(answers.hits.size(), 1);
    EXPECT_TRUE(answers.hits[0].isEmpty());
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}
