// SPDX-License-Identifier: GPL-3.0-or-later
//
// The history under load (run it through bench/history, which prints the
// machine's load beside it):
//
//   1. appending: a caller standing for the GUI thread hands lines over at a
//      steady rate (default 20,000 a second for 10 s); the cost of each call
//      on the caller's side, the CPU the writing costs, whether the writer
//      kept up, and how long a line waited for its commit;
//   2. a database of a million lines (default), built as fast as the writer
//      goes, over 300 days, 50 partners and the board; its size beside the
//      text it holds;
//   3. searches in it, as the History window asks them (the newest 100 hits):
//      words, beginnings of words (1 to 4 letters), a word with a partner or
//      a week, a hit's day and its neighbours; medians, with the reference
//      beside them: grep over the same text as a plain file (no index).
//
//   tolvex-history-bench FOLDER [--lines N] [--rate N] [--seconds N] [--searches N]

#include "history/HistoryReader.h"
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace tolvex::history;
using Clock = std::chrono::steady_clock;

namespace {

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

template <typename T> T percentile(std::vector<T> values, double share)
{
    if (values.empty())
        return T();
    const std::size_t at = std::min(values.size() - 1, std::size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

// Chat as people write it: a few hundred common words that make up most of
// any text, and a long tail of rarer ones (names, places, typing errors), in
// Zipf's proportions; lines of a few words, "<nick> " in front.
class Chat {
public:
    explicit Chat(quint64 seed) : m_random(seed)
    {
        const char* common[] = {
            "the",     "a",      "to",      "and",     "of",       "i",      "you",    "it",
            "in",      "is",     "that",    "for",     "on",       "be",     "have",   "not",
            "we",      "this",   "with",    "are",     "was",      "at",     "but",    "so",
            "me",      "do",     "my",      "can",     "what",     "if",     "just",   "all",
            "no",      "like",   "out",     "up",      "get",      "go",     "about",  "now",
            "how",     "there",  "one",     "they",    "your",     "know",   "see",    "here",
            "yes",     "ok",     "will",    "when",    "then",     "time",   "good",   "think",
            "well",    "right",  "from",    "them",    "some",     "more",   "lunch",  "coffee",
            "meeting", "server", "printer", "today",   "tomorrow", "thanks", "please", "file",
            "share",   "build",  "test",    "release", "monday",   "friday", "later"};
        for (const char* word : common)
            m_words.push_back(QString::fromLatin1(word));
        std::normal_distribution<double> length(6.5, 2.0);
        std::uniform_int_distribution<int> letter('a', 'z');
        while (m_words.size() < 30000) {
            const int n = std::clamp(int(length(m_random)), 2, 12);
            QString word;
            for (int i = 0; i < n; ++i)
                word += QChar(letter(m_random));
            m_words.push_back(word);
        }
        double sum = 0;
        for (std::size_t rank = 0; rank < m_words.size(); ++rank) {
            sum += 1.0 / double(rank + 1);
            m_cumulative.push_back(sum);
        }
        for (int i = 0; i < 50; ++i)
            m_partners.push_back(QStringLiteral("user%1").arg(i));
    }

    /// A word drawn as often as it occurs in the text.
    const QString& frequentWord()
    {
        std::uniform_real_distribution<double> draw(0, m_cumulative.back());
        const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), draw(m_random));
        return m_words[std::size_t(at - m_cumulative.begin())];
    }
    /// Any word of the vocabulary, each as likely.
    const QString& anyWord()
    {
        std::uniform_int_distribution<std::size_t> draw(0, m_words.size() - 1);
        return m_words[draw(m_random)];
    }
    const QString& partner(std::size_t i) const { return m_partners[i % m_partners.size()]; }

    HistoryLine line(const QDateTime& time)
    {
        HistoryLine line;
        line.time = time;
        line.ownNick = QStringLiteral("me");
        std::uniform_real_distribution<double> chance(0, 1);
        const bool board = chance(m_random) < 0.3;
        // Some partners talk much more than others.
        std::geometric_distribution<std::size_t> who(0.08);
        const QString partner = m_partners[who(m_random) % m_partners.size()];
        line.conversation = board ? Conversation::board() : Conversation::with(partner);
        const bool own = chance(m_random) < 0.4;
        line.kind = own ? LineKind::MessageOut : LineKind::MessageIn;
        const QString writer =
            own ? line.ownNick : (board ? m_partners[who(m_random) % m_partners.size()] : partner);
        std::geometric_distribution<int> words(0.14);
        QString text = u'<' + writer + QStringLiteral("> ");
        const int count = 1 + words(m_random);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += chance(m_random) < 0.08 ? QStringLiteral(", ") : QStringLiteral(" ");
            text += frequentWord();
        }
        if (chance(m_random) < 0.15)
            text += u'?';
        line.text = text;
        return line;
    }

private:
    std::mt19937_64 m_random;
    std::vector<QString> m_words;
    std::vector<double> m_cumulative;
    std::vector<QString> m_partners;
};

struct Options {
    QString folder;
    qint64 lines = 1000000;
    int rate = 20000;
    int seconds = 10;
    int searches = 60;
};

void appending(const Options& options)
{
    const QString path = options.folder + QStringLiteral("/sustained.sqlite");
    const qint64 total = qint64(options.rate) * options.seconds;
    Chat chat(7);
    std::vector<HistoryLine> lines;
    lines.reserve(std::size_t(total));
    // Without a time: the store stamps each line as it is handed over, as
    // the program's own lines will be.
    for (qint64 i = 0; i < total; ++i)
        lines.push_back(chat.line(QDateTime()));

    // What measuring a call costs by itself.
    std::vector<double> empty(100000);
    for (double& sample : empty) {
        const auto before = Clock::now();
        sample = microseconds(Clock::now() - before);
    }
    const double clockCost = percentile(empty, 0.5);

    HistoryStore store(path, Retention{100000, 100LL * 1000 * 1000 * 1000});
    if (!store.flush()) {
        std::printf("  %s\n", qPrintable(store.offMessage()));
        return;
    }
    std::vector<double> costs;
    costs.reserve(lines.size());
    const int perTick = std::max(1, options.rate / 1000);
    const double cpuBefore = cpuSeconds();
    const auto began = Clock::now();
    auto tick = began;
    std::size_t next = 0;
    while (next < lines.size()) {
        for (int i = 0; i < perTick && next < lines.size(); ++i, ++next) {
            const auto before = Clock::now();
            store.append(lines[next]);
            costs.push_back(microseconds(Clock::now() - before));
        }
        tick += std::chrono::microseconds(1000LL * perTick * 1000 / options.rate);
        std::this_thread::sleep_until(tick);
    }
    const auto handedOver = Clock::now();
    store.flush();
    const auto committed = Clock::now();
    const double cpu = cpuSeconds() - cpuBefore;
    const HistoryStore::Statistics statistics = store.statistics();

    double sum = 0;
    for (const double cost : costs)
        sum += cost;
    std::printf("appending: %lld lines handed over at %d a second for %.1f s\n",
                static_cast<long long>(total), options.rate,
                milliseconds(handedOver - began) / 1000);
    std::printf("  caller's cost per line: median %.2f us, mean %.2f us, p99 %.2f us, "
                "p99.9 %.2f us, max %.0f us (goal <= 5 us; measuring a call costs %.2f us)\n",
                percentile(costs, 0.5), sum / double(costs.size()), percentile(costs, 0.99),
                percentile(costs, 0.999), *std::max_element(costs.begin(), costs.end()), clockCost);
    std::printf(
        "  committed %lld, dropped %lld, in %lld transactions; longest wait for a commit "
        "%lld ms (goal <= 250 ms); the last line committed %.0f ms after it came\n",
        static_cast<long long>(statistics.committedLines),
        static_cast<long long>(statistics.droppedLines), static_cast<long long>(statistics.commits),
        static_cast<long long>(statistics.longestWaitMs), milliseconds(committed - handedOver));
    std::printf("  CPU, both threads: %.1f us per line (%.0f%% of one core)\n",
                cpu * 1e6 / double(total), 100 * cpu / (milliseconds(committed - began) / 1000));
}

struct Million {
    QString path;
    QString textFile;
    qint64 textBytes = 0;
};

Million building(const Options& options, Chat& chat)
{
    Million built;
    built.path = options.folder + QStringLiteral("/million.sqlite");
    built.textFile = options.folder + QStringLiteral("/million.txt");
    QFile text(built.textFile);
    text.open(QIODevice::WriteOnly);
    const qint64 spanMs = 300LL * 24 * 3600 * 1000;
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch() - spanMs;
    const auto began = Clock::now();
    const double cpuBefore = cpuSeconds();
    {
        HistoryStore store(built.path, Retention{100000, 100LL * 1000 * 1000 * 1000});
        if (!store.flush()) {
            std::printf("  %s\n", qPrintable(store.offMessage()));
            return built;
        }
        for (qint64 i = 0; i < options.lines; ++i) {
            HistoryLine line = chat.line(
                QDateTime::fromMSecsSinceEpoch(startMs + i * spanMs / options.lines, Qt::UTC));
            const QByteArray utf8 = line.text.toUtf8();
            built.textBytes += utf8.size();
            text.write(utf8);
            text.write("\n");
            store.append(std::move(line));
            // Never more waiting than the queue holds: nothing is dropped.
            if (i % 1000 == 999) {
                while (i + 1 - store.statistics().committedLines > 20000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        store.flush();
    }
    const double seconds = milliseconds(Clock::now() - began) / 1000;
    const double cpu = cpuSeconds() - cpuBefore;
    const qint64 size =
        QFileInfo(built.path).size() + QFileInfo(built.path + QStringLiteral("-wal")).size();
    std::printf("database of %lld lines, %.1f MB of text (%.1f bytes a line):\n",
                static_cast<long long>(options.lines), double(built.textBytes) / 1e6,
                double(built.textBytes) / double(options.lines));
    std::printf("  built in %.1f s: %.0f lines a second at most; %.1f us CPU a line\n", seconds,
                double(options.lines) / seconds, cpu * 1e6 / double(options.lines));
    std::printf("  size %.1f MB: %.2f times the text (goal <= 2)\n", double(size) / 1e6,
                double(size) / double(built.textBytes));

    // What opening it costs at start-up (the store checks the file first).
    const auto opening = Clock::now();
    {
        HistoryStore store(built.path, Retention{100000, 100LL * 1000 * 1000 * 1000});
        store.flush();
    }
    std::printf("  opening it for writing (with its check) takes %.0f ms, off the GUI thread\n",
                milliseconds(Clock::now() - opening));
    return built;
}

struct Timing {
    std::vector<double> ms;
    // The CPU the query took on this thread: on a busy machine, nearer to
    // what it takes on an idle one than the time that passed.
    std::vector<double> cpuMs;
    std::size_t hits = 0;
    void add(double value, double cpu, std::size_t found)
    {
        ms.push_back(value);
        cpuMs.push_back(cpu);
        hits += found;
    }
    void addAll(const Timing& other)
    {
        ms.insert(ms.end(), other.ms.begin(), other.ms.end());
        cpuMs.insert(cpuMs.end(), other.cpuMs.begin(), other.cpuMs.end());
        hits += other.hits;
    }
};

// Times one query three times (the first run reads from the disk cache the
// way a fresh History window would, the others from SQLite's own cache).
template <typename Query> void timeQuery(Timing& timing, Query query)
{
    for (int run = 0; run < 3; ++run) {
        const double cpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto before = Clock::now();
        const std::size_t found = query();
        timing.add(milliseconds(Clock::now() - before),
                   (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore) * 1000, run == 0 ? found : 0);
    }
}

void printTiming(const char* what, const Timing& timing, int queries, const char* goal,
                 double reference = 0)
{
    if (timing.ms.empty())
        return;
    const double median = percentile(timing.ms, 0.5);
    std::printf("  %-34s median %7.2f ms (CPU %7.2f), p90 %7.2f ms (CPU %7.2f), max %7.2f ms, "
                "%5.1f hits%s%s",
                what, median, percentile(timing.cpuMs, 0.5), percentile(timing.ms, 0.9),
                percentile(timing.cpuMs, 0.9),
                *std::max_element(timing.ms.begin(), timing.ms.end()),
                double(timing.hits) / queries, goal[0] ? " " : "", goal);
    if (reference > 0)
        std::printf(" [%.3fx grep]", median / reference);
    std::printf("\n");
}

// The reference: grep reading the same lines from a plain file, every word
// whole and any letter case, counting the lines (it has no index: it reads
// everything, as any search without one must).
double grepMs(const QString& file, const QStringList& patterns, bool prefix)
{
    std::vector<double> ms;
    for (const QString& pattern : patterns) {
        QProcess grep;
        const QStringList arguments =
            prefix ? QStringList{QStringLiteral("-ciE"), QStringLiteral("\\b") + pattern, file}
                   : QStringList{QStringLiteral("-ciw"), pattern, file};
        const auto before = Clock::now();
        grep.start(QStringLiteral("grep"), arguments);
        grep.waitForFinished(-1);
        ms.push_back(milliseconds(Clock::now() - before));
    }
    return percentile(ms, 0.5);
}

void searching(const Options& options, const Million& built, Chat& chat)
{
    HistoryReader reader(built.path);
    if (!reader.isOpen()) {
        std::printf("  %s\n", qPrintable(reader.lastError()));
        return;
    }
    std::printf("searches (the newest 100 hits; %d queries of each kind, each run 3 times):\n",
                options.searches);
    const int n = options.searches;
    QStringList frequentWords;
    QStringList rareWords;
    for (int i = 0; i < n; ++i) {
        frequentWords << chat.frequentWord();
        rareWords << chat.anyWord();
    }
    Timing frequent;
    Timing rare;
    Timing all;
    std::vector<qint64> hits;
    for (int i = 0; i < n; ++i) {
        for (auto [word, timing] :
             {std::pair{frequentWords[i], &frequent}, std::pair{rareWords[i], &rare}}) {
            timeQuery(*timing, [&, word = word] {
                const QList<HistoryLine> found = reader.search(HistoryQuery{word, {}, {}, {}, 100});
                if (!found.isEmpty())
                    hits.push_back(found.first().id);
                return std::size_t(found.size());
            });
        }
    }
    all.addAll(frequent);
    all.addAll(rare);
    const double grepWord =
        grepMs(built.textFile, frequentWords.mid(0, 5) + rareWords.mid(0, 5), false);
    printTiming("word, as often as it occurs:", frequent, n, "");
    printTiming("word, any of the vocabulary:", rare, n, "");
    printTiming("word, both:", all, 2 * n, "(goal <= 50 ms)", grepWord);

    Timing prefixes[5];
    QStringList typed[5];
    for (int letters = 1; letters <= 4; ++letters) {
        // Beginnings of words that are longer than the beginning.
        while (typed[letters].size() < n) {
            const QString& word = chat.frequentWord();
            if (word.size() > letters)
                typed[letters] << word.left(letters);
        }
    }
    Timing typical;
    for (int letters = 1; letters <= 4; ++letters) {
        for (const QString& beginning : typed[letters]) {
            timeQuery(prefixes[letters], [&] {
                return std::size_t(
                    reader.search(HistoryQuery{beginning + u'*', {}, {}, {}, 100}).size());
            });
        }
        if (letters >= 3)
            typical.addAll(prefixes[letters]);
    }
    const double grepPrefix = grepMs(built.textFile, typed[3].mid(0, 10), true);
    printTiming("beginning of 1 letter:", prefixes[1], n, "");
    printTiming("beginning of 2 letters:", prefixes[2], n, "");
    printTiming("beginning of 3 letters:", prefixes[3], n, "");
    printTiming("beginning of 4 letters:", prefixes[4], n, "");
    printTiming("beginning of 3 or 4 letters:", typical, 2 * n, "(goal <= 100 ms)", grepPrefix);

    Timing partner;
    Timing week;
    Timing partnerAlone;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < n; ++i) {
        const Conversation with = Conversation::with(chat.partner(std::size_t(i)));
        timeQuery(partner, [&] {
            return std::size_t(
                reader.search(HistoryQuery{frequentWords[i], with, {}, {}, 100}).size());
        });
        timeQuery(partnerAlone, [&] {
            return std::size_t(reader.search(HistoryQuery{QString(), with, {}, {}, 100}).size());
        });
        const QDateTime from = now.addDays(-300 + (i * 7) % 290);
        timeQuery(week, [&] {
            return std::size_t(
                reader.search(HistoryQuery{frequentWords[i], {}, from, from.addDays(7), 100})
                    .size());
        });
    }
    printTiming("word with one partner:", partner, n, "");
    printTiming("one partner, no word:", partnerAlone, n, "");
    printTiming("word in one week:", week, n, "");

    Timing days;
    Timing neighbours;
    for (std::size_t i = 0; i < hits.size() && i < std::size_t(n); ++i) {
        timeQuery(days, [&] { return std::size_t(reader.dayAround(hits[i]).size()); });
        timeQuery(neighbours, [&] { return std::size_t(reader.neighbours(hits[i], 3, 3).size()); });
    }
    printTiming("a hit's conversation that day:", days, int(std::min<std::size_t>(hits.size(), n)),
                "");
    printTiming("a hit's 3 lines before and after:", neighbours,
                int(std::min<std::size_t>(hits.size(), n)), "");
    std::printf("  reference: grep over the same text as a plain file, median %.1f ms a word, "
                "%.1f ms a beginning\n",
                grepWord, grepPrefix);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    Options options;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        const auto number = [&] {
            return arguments.isEmpty() ? 0 : arguments.takeFirst().toLongLong();
        };
        if (argument == QLatin1String("--lines"))
            options.lines = number();
        else if (argument == QLatin1String("--rate"))
            options.rate = int(number());
        else if (argument == QLatin1String("--seconds"))
            options.seconds = int(number());
        else if (argument == QLatin1String("--searches"))
            options.searches = int(number());
        else if (options.folder.isEmpty() && !argument.startsWith(u'-'))
            options.folder = argument;
        else {
            std::fprintf(stderr, "usage: tolvex-history-bench FOLDER [--lines N] [--rate N] "
                                 "[--seconds N] [--searches N]\n");
            return 2;
        }
    }
    if (options.folder.isEmpty() || !QDir().mkpath(options.folder) || options.lines < 1000 ||
        options.rate < 1000 || options.seconds < 1 || options.searches < 1) {
        std::fprintf(stderr, "usage: tolvex-history-bench FOLDER [--lines N>=1000] "
                             "[--rate N>=1000] [--seconds N] [--searches N]\n");
        return 2;
    }
    appending(options);
    Chat chat(11);
    const Million built = building(options, chat);
    searching(options, built, chat);
    return 0;
}
