// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "PrivateBus.h"
#include "QtPrinters.h"

#include "core/Limits.h"
#include "platform/desktop/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMap>
#include <QVariantMap>

#include <memory>

using namespace tolvex;
using namespace tolvex::test;

namespace {

// The well-known name and path of the desktop notification service. The fake takes them on the
// private bus, so the notifier finds it as it would find a real one.
const QString ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString ObjectPath = QStringLiteral("/org/freedesktop/Notifications");

/// Everything Qt would print while a test runs: the notifier must stay silent.
class QtMessageRecorder {
public:
    QtMessageRecorder()
    {
        // The list is shared by all recorders, so a new one starts by emptying it; two at the same
        // time would mix their messages.
        s_messages.clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and has to
        // write to a static list. The handler it replaces is kept for the destructor.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_messages << text; });
    }
    // Puts the earlier handler back, so later tests print as usual.
    ~QtMessageRecorder() { qInstallMessageHandler(m_previous); }

    QStringList messages() const { return s_messages; }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

/// What a notification service sees, with the abilities it claims.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields stand in the order of Notify's parameters, because Notify fills the struct by
    // position.
    struct Call {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    QStringList capabilities;
    // Holds replacements as well as new notifications, so its size counts the calls on the bus and
    // not what is visible; that is in shown.
    QList<Call> calls;
    /// What the desktop shows, as "summary: body" by notification id.
    QMap<uint, QString> shown;

public slots:
    // The slots are exported under their own names, so names and parameter types are the D-Bus
    // interface the notifier calls. Renaming one would make the call fail.
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout)
    {
        calls << Call{appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout};
        // An id still shown is reused, which overwrites its text. Otherwise the next number is
        // given, beginning with 1, so 0 never names a notification and can mean "a new one".
        const uint id = shown.contains(replacesId) ? replacesId : ++m_lastId;
        shown[id] = summary + QStringLiteral(": ") + body;
        return id;
    }

private:
    uint m_lastId = 0;
};

namespace {

/// The program's bounds, with room for a summary and a body of 100 characters.
const DesktopNotifier::Bounds Bounds{limits::NotificationsWaiting, limits::NotificationSenders,
                                     100};

class DesktopNotifierOnPrivateBus : public testing::Test {
protected:
    // A failed assertion here makes gtest skip the test's body, so no test runs without a bus. The
    // notifier is created before any service exists; a test calls startService when it wants one.
    void SetUp() override
    {
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        serviceSide = bus.connect(QStringLiteral("service"));
        ASSERT_TRUE(serviceSide.isConnected());
        notifier =
            std::make_unique<DesktopNotifier>(bus.connect(QStringLiteral("program")), Bounds);
    }

    void TearDown() override
    {
        // The notifier goes first, while its connection is still there. The object is then taken
        // off the bus before the connections are closed.
        notifier.reset();
        serviceSide.unregisterObject(ObjectPath);
        bus.disconnectAll();
    }

    // The abilities are set and the object registered before the name is claimed: as soon as the
    // name is visible, a call may come and must find an object that can answer.
    void startService(const QStringList& capabilities)
    {
        service.capabilities = capabilities;
        ASSERT_TRUE(
            serviceSide.registerObject(ObjectPath, &service, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceSide.registerService(ServiceName));
    }

    // The service lives in the test's own thread, so calls reach it only while events are
    // processed. More calls than asked for also satisfy the wait, which is why tests check the
    // exact number themselves.
    bool waitForCalls(qsizetype count)
    {
        return waitUntil([&] { return service.calls.size() >= count; });
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor; this unconnected one is replaced in SetUp.
    QDBusConnection serviceSide{QString()};
    FakeNotificationService service;
    std::unique_ptr<DesktopNotifier> notifier;
};

} // namespace

TEST_F(DesktopNotifierOnPrivateBus, SendsOneNotificationAsTolvexThatExpires)
{
    startService({QStringLiteral("body")});
    notifier->notify(QStringLiteral("bob"), QStringLiteral("are you there?"));

    ASSERT_TRUE(waitForCalls(1));
    ASSERT_EQ(service.calls.size(), 1);
    const FakeNotificationService::Call& call = service.calls.constFirst();
    EXPECT_EQ(call.appName, QStringLiteral("Tolvex"));
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon, QString());
    EXPECT_EQ(call.summary, QStringLiteral("bob"));
    EXPECT_EQ(call.body, QStringLiteral("are you there?"));
    EXPECT_TRUE(call.actions.isEmpty());
    EXPECT_TRUE(call.hints.isEmpty());
    EXPECT_EQ(call.expireTimeout, DesktopNotifier::ExpiryMs);
    // In the notification protocol 0 means "never expires" and -1 leaves it to the service, so
    // only a positive time makes sure that the notification goes away.
    EXPECT_GT(call.expireTimeout, 0);
}

TEST_F(DesktopNotifierOnPrivateBus, EscapesTheBodyOnlyForAServiceThatReadsMarkup)
{
    struct Case {
        QStringList capabilities;
        QString body;
    };
    const Case cases[] = {
        {{QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("&lt;b&gt;hi&lt;/b&gt; &amp; bye")},
        {{QStringLiteral("body")}, QStringLiteral("<b>hi</b> & bye")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.capabilities.join(u',').toStdString());
        service.calls.clear();
        // Undoes the round before, the name first, so that startService can register both again
        // with other abilities. On the first round there is nothing to undo.
        serviceSide.unregisterService(ServiceName);
        serviceSide.unregisterObject(ObjectPath);
        // A new notifier per case, so nothing an earlier one learned about the service can decide
        // this case.
        notifier =
            std::make_unique<DesktopNotifier>(bus.connect(QStringLiteral("program")), Bounds);
        startService(testCase.capabilities);

        notifier->notify(QStringLiteral("<ann>"), QStringLiteral("<b>hi</b> & bye"));
        ASSERT_TRUE(waitForCalls(1));
        // The summary goes out unescaped in both cases; only the body may be read as markup.
        EXPECT_EQ(service.calls.constFirst().summary, QStringLiteral("<ann>"));
        EXPECT_EQ(service.calls.constFirst().body, testCase.body);
    }
}

TEST_F(DesktopNotifierOnPrivateBus, KeepsNotificationsWhileAskingTheServiceAndSendsThemInOrder)
{
    startService({QStringLiteral("body")});
    notifier->notify(QStringLiteral("bob"), QStringLiteral("one"));
    // No events have been processed since the first notify, so the answer about the service's
    // abilities cannot have arrived. The second notification is therefore made while the first
    // still waits.
    EXPECT_TRUE(notifier->isWaitingForService());
    notifier->notify(QStringLiteral("ann"), QStringLiteral("two"));
    ASSERT_TRUE(waitForCalls(2));
    notifier->notify(QStringLiteral("bob"), QStringLiteral("three"));
    ASSERT_TRUE(waitForCalls(3));

    QStringList seen;
    for (const FakeNotificationService::Call& call : std::as_const(service.calls))
        seen << call.summary + u':' + call.body;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("bob:one"), QStringLiteral("ann:two"),
                                 QStringLiteral("bob:three")}));
}

TEST_F(DesktopNotifierOnPrivateBus, ALineReplacesItsWritersNotificationAndAFloodMakesOneCallAtATime)
{
    startService({QStringLiteral("body")});
    notifier->notify(QStringLiteral("ann"), QStringLiteral("hello"));
    ASSERT_TRUE(waitForCalls(1));

    for (int i = 0; i < 50; ++i)
        notifier->notify(QStringLiteral("bob"), QStringLiteral("line %1").arg(i));
    ASSERT_TRUE(waitForCalls(3));
    notifier->notify(QStringLiteral("ann"), QStringLiteral("still there?"));
    ASSERT_TRUE(waitForCalls(4));

    QStringList seen;
    for (const FakeNotificationService::Call& call : std::as_const(service.calls))
        seen << QString::number(call.replacesId) + u' ' + call.summary + u':' + call.body;
    // ann's notification got id 1 and bob's got id 2, so bob's last line replaces 2 and ann's
    // second one replaces 1.
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral("0 ann:hello"), QStringLiteral("0 bob:line 0"),
                           QStringLiteral("2 bob:line 49"), QStringLiteral("1 ann:still there?")}));
    // A QMap lists its values by key, so ann with id 1 comes before bob with id 2.
    EXPECT_EQ(service.shown.values(),
              (QStringList{QStringLiteral("ann: still there?"), QStringLiteral("bob: line 49")}));
}

TEST_F(DesktopNotifierOnPrivateBus, AFloodFromThousandsOfWritersKeepsFewCallsOnTheirWay)
{
    // Anybody can write under any name: a thousand made-up writers at once
    // must not queue a thousand calls on the bus.
    startService({QStringLiteral("body")});
    notifier->notify(QStringLiteral("ann"), QStringLiteral("hello"));
    ASSERT_TRUE(waitForCalls(1));
    for (int i = 0; i < 1000; ++i)
        notifier->notify(QStringLiteral("writer%1").arg(i), QStringLiteral("hi"));
    // Let every call that was made arrive, and then some.
    waitUntil([] { return false; }, 500);
    EXPECT_GT(service.calls.size(), 1);
    // The one extra call is ann's "hello" from before the flood; the rest is bounded by the number
    // of senders.
    EXPECT_LE(service.calls.size(), limits::NotificationSenders + 1);

    // Once those are answered, a writer is heard again.
    notifier->notify(QStringLiteral("ann"), QStringLiteral("still there?"));
    ASSERT_TRUE(waitUntil([&] { return service.calls.last().body == u"still there?"; }));
}

TEST_F(DesktopNotifierOnPrivateBus, KeepsNoMoreOfASummaryOrABodyThanItsBound)
{
    startService({QStringLiteral("body")});
    // Both texts are far longer than the 100 characters of Bounds, and the name is tested too
    // because a peer chooses it freely.
    const QString longName = QString(60 * 1024, u'n');
    notifier->notify(longName, QString(64 * 1024, u'b'));
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(service.calls.constFirst().summary, QString(Bounds.textLength, u'n'));
    EXPECT_EQ(service.calls.constFirst().body, QString(Bounds.textLength, u'b'));
}

TEST_F(DesktopNotifierOnPrivateBus, DropsNotificationsSilentlyWithoutServiceAndFindsOneStartedLater)
{
    QtMessageRecorder messages;
    notifier->notify(QStringLiteral("bob"), QStringLiteral("nobody listens"));
    // Waits until the question for a service has failed. Only then does the next notify show that
    // the notifier asks again instead of giving up for good.
    ASSERT_TRUE(waitUntil([&] { return !notifier->isWaitingForService(); }));

    startService({QStringLiteral("body")});
    notifier->notify(QStringLiteral("bob"), QStringLiteral("now somebody does"));
    ASSERT_TRUE(waitForCalls(1));
    // Gives a late second call the chance to arrive, so the size check would notice "nobody
    // listens" being sent after all.
    QCoreApplication::processEvents();

    ASSERT_EQ(service.calls.size(), 1);
    EXPECT_EQ(service.calls.constFirst().body, QStringLiteral("now somebody does"));
    EXPECT_EQ(messages.messages(), QStringList());
}

TEST(DesktopNotifierWithoutBus, DoesNothingAndSaysNothing)
{
    // The session bus address points where no bus can be, so the real user
    // session is never reached from here.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    QtMessageRecorder messages;

    DesktopNotifier sessionNotifier(Bounds);
    sessionNotifier.notify(QStringLiteral("bob"), QStringLiteral("hello"));
    EXPECT_FALSE(sessionNotifier.isWaitingForService());

    // The connection is known by this name. The notifier that holds it lives in an inner block,
    // because a connection should be closed by name only once nobody uses it any more.
    const QString name = QStringLiteral("nowhere");
    {
        DesktopNotifier nowhere(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/dev/null/no-bus"), name),
            Bounds);
        nowhere.notify(QStringLiteral("bob"), QStringLiteral("hello"));
        EXPECT_FALSE(nowhere.isWaitingForService());
        QCoreApplication::processEvents();
    }
    QDBusConnection::disconnectFromBus(name);

    EXPECT_EQ(messages.messages(), QStringList());
}

TEST(NotificationBodyMarkup, EscapesWhatAServiceWouldReadAsMarkup)
{
    struct Case {
        QString plain;
        QString markup;
    };
    // "&" has to be replaced before "<" and ">", or the "&" of a new "&lt;" would be escaped
    // again. Text that already looks escaped is escaped once more, so "&amp;" is shown as the
    // writer typed it. Quotation marks need no escaping in a body.
    const Case cases[] = {
        {QStringLiteral("plain words"), QStringLiteral("plain words")},
        {QStringLiteral("<b>hi</b>"), QStringLiteral("&lt;b&gt;hi&lt;/b&gt;")},
        {QStringLiteral("fish & chips"), QStringLiteral("fish &amp; chips")},
        {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
        {QStringLiteral("\"quoted\" 'too'"), QStringLiteral("\"quoted\" 'too'")},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(notificationBodyMarkup(testCase.plain), testCase.markup);
}

#include "DesktopNotifierTest.moc"
