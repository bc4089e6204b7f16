// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLoop.h"
#include "FreePort.h"
#include "TempFiles.h"
#include "TestUser.h"
#include "Traffic.h"

#include "LoopbackHub.h"
#include "core/PeerDirectory.h"
#include "core/Session.h"
#include "core/WebShare.h"
#include "gui/FrmMain.h"
#include "gui/FrmOptions.h"
#include "gui/FrmStuff.h"
#include "gui/PeerListView.h"
#include "messaging/WireFormat.h"
#include "settings/Options.h"
#include "web/HttpServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvex;
using namespace tolvex::test;

namespace {

const QString NotServing = QStringLiteral("i do not run a webserver at this time!");

class WebShareTest : public ::testing::Test {
protected:
    LoopbackHub hub;
};

TFrmOptions& options(TestUser& user)
{
    return user.app().FrmOptions();
}

/// Ticks or unticks "Enable Web" as a user does, after typing the port.
void clickEnableWeb(TestUser& user, const QString& port = {})
{
    if (!port.isNull())
        options(user).TxtPort->setText(port);
    options(user).chkweb->click();
}

/// Lets the web server's events of the moment reach the window.
void settleEvents()
{
    QTest::qWait(60);
}

/// The lines of the web server's log, once the events of the moment are in.
QStringList logLines(TestUser& user)
{
    settleEvents();
    const QString text = options(user).TxtScroll->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

/// Asks for the peer's web address from the peer list, as a user does.
void askFromPeerList(TestUser& user, const QString& peer)
{
    TFrmMain& main = user.main();
    const PeerDirectory& peers = user.app().core().peers();
    for (int row = 0; row < peers.count(); ++row) {
        if (peers.nickAt(row) == peer) {
            QItemSelectionModel* selection = main.LstNetwork->selectionModel();
            selection->select(peers.index(row, 0), QItemSelectionModel::ClearAndSelect);
            user.app().FrmStuff().gotoshares1->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no " << peer.toStdString() << " in the peer list";
}

/// A whole GET over a connection of its own; the answer's status line.
QByteArray statusOfGet(std::uint16_t port, const QByteArray& path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "no connection";
    socket.write("GET " + path + " HTTP/1.1\r\nHost: share\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

/// Port 81 when this test may listen there, otherwise any free port.
QString port81OrFree()
{
    QTcpServer probe;
    if (probe.listen(QHostAddress::Any, 81))
        return QStringLiteral("81");
    probe.listen(QHostAddress::Any, 0);
    return QString::number(probe.serverPort());
}

} // namespace

TEST_F(WebShareTest, EnabledItLogsItsPortAndAnswersWithTheAddressTheAskerReaches)
{
    TestUser ann(hub, QStringLiteral("ann"));
    TestUser bob(hub, QStringLiteral("bob"));
    // ann's computer has another network first; bob (10.213.0.2) is reached
    // through the subnet's.
    ann.host.addresses = {QStringLiteral("172.17.0.1"), QStringLiteral("10.213.0.1")};
    ann.host.routes[QStringLiteral("10.213.0.2")] = QStringLiteral("10.213.0.1");
    settle(hub);

    const QString port = port81OrFree();
    clickEnableWeb(ann, port);
    EXPECT_TRUE(options(ann).chkweb->isChecked());
    EXPECT_FALSE(options(ann).TxtPort->isEnabled());
    EXPECT_TRUE(ann.app().session().webServing());
    EXPECT_EQ(logLines(ann), QStringList{"server is online!, listening to port :" + port});
    EXPECT_TRUE(ann.dialogs.boxes.isEmpty());

    hub.clearTraffic();
    askFromPeerList(bob, QStringLiteral("ann"));
    settle(hub);
    const QString address = "http://10.213.0.1:" + port + "/";
    EXPECT_EQ(clearTexts(hub.traffic()),
              (QStringList{"http://bob:ann", "https://ann+bob:" + address}));
    EXPECT_EQ(bob.urlOpener.opened, QList<QUrl>{QUrl(address)});

    // What a browser does with it, on this computer's loopback: the page is
    // asked for, and every step is logged.
    EXPECT_EQ(statusOfGet(port.toUShort(), "/no-such-page.html"), "HTTP/1.1 404 Not Found");
    ASSERT_TRUE(waitUntil([&] { return logLines(ann).size() == 4; }));
    EXPECT_EQ(logLines(ann).mid(1),
              (QStringList{"Client connecting: 127.0.0.1", "Client downloading: 127.0.0.1",
                           "Client disconnecting: 127.0.0.1"}));

    // Switched off: the port box comes back, the server stops, and the next
    // request is refused.
    clickEnableWeb(ann);
    EXPECT_TRUE(options(ann).TxtPort->isEnabled());
    EXPECT_FALSE(ann.app().session().webServing());
    EXPECT_EQ(logLines(ann).last(), "server is offline!");
    EXPECT_EQ(statusOfGet(port.toUShort(), "/"), "no connection");
    hub.clearTraffic();
    askFromPeerList(bob, QStringLiteral("ann"));
    settle(hub);
    EXPECT_EQ(clearTexts(hub.traffic()),
              (QStringList{"http://bob:ann", "error://ann+bob:" + NotServing}));
    EXPECT_EQ(bob.urlOpener.opened.size(), 1);
    ASSERT_FALSE(bob.dialogs.boxes.isEmpty());
    EXPECT_EQ(bob.dialogs.boxes.last().caption, "error - ann");
    EXPECT_EQ(bob.dialogs.boxes.last().text, NotServing);
}

TEST_F(WebShareTest, ACopyThatNeverServedRefuses)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    EXPECT_EQ(clearTexts(answersTo(hub, {"http://bob:ann", "http://bob:ANN", "http://bob:carl"})),
              QStringList{"error://ann+bob:" + NotServing});
    EXPECT_TRUE(logLines(ann).isEmpty());
}

TEST_F(WebShareTest, OnlyTheCopyWhoseNicknameMatchesExactlyAnswers)
{
    TestUser lower(hub, QStringLiteral("ann"));
    TestUser upper(hub, QStringLiteral("ANN"));
    lower.host.addresses = {QStringLiteral("10.213.0.1")};
    upper.host.addresses = {QStringLiteral("10.213.0.2")};
    settle(hub);
    clickEnableWeb(lower, freeTcpPort());
    clickEnableWeb(upper, freeTcpPort());
    const QString lowerPort =
        QString::number(lower.app().core().webShare().webserver->listeningPort());
    const QString upperPort =
        QString::number(upper.app().core().webShare().webserver->listeningPort());

    // From outside the process: no route is known, so each tells its first address.
    EXPECT_EQ(clearTexts(answersTo(hub, {"http://bob:ann"})),
              QStringList{"https://ann+bob:http://10.213.0.1:" + lowerPort + "/"});
    EXPECT_EQ(clearTexts(answersTo(hub, {"http://bob:ANN"})),
              QStringList{"https://ANN+bob:http://10.213.0.2:" + upperPort + "/"});
    EXPECT_EQ(clearTexts(answersTo(hub, {"http://bob:Ann"})), QStringList());
}

TEST_F(WebShareTest, OnlyAReplyToAPendingRequestOpensTheBrowserAndOnlyOnce)
{
    TestUser bob(hub, QStringLiteral("bob"));
    settle(hub);
    const auto reply = [&](const QString& text) {
        hub.inject(wire::toDatagram(text));
        settle(hub);
    };
    const QString fromAnn = QStringLiteral("https://ann+bob:http://10.213.0.1:81/");

    // Nobody asked: a reply, however well formed, opens nothing.
    reply(fromAnn);
    EXPECT_TRUE(bob.urlOpener.opened.isEmpty());

    bob.app().core().webShare().askAddress(QStringLiteral("ann"));
    struct Dropped {
        const char* why;
        QString text;
    };
    const Dropped dropped[] = {
        {"from someone else", QStringLiteral("https://mallory+bob:http://10.213.0.66/")},
        {"for someone else", QStringLiteral("https://ann+carl:http://10.213.0.1:81/")},
        {"for bob in other letters", QStringLiteral("https://ann+BOB:http://10.213.0.1:81/")},
        {"not http", QStringLiteral("https://ann+bob:https://10.213.0.1/")},
        {"not an address", QStringLiteral("https://ann+bob:http://")},
        {"not a web address", QStringLiteral("https://ann+bob:file:///etc/passwd")},
    };
    for (const Dropped& d : dropped) {
        reply(d.text);
        EXPECT_TRUE(bob.urlOpener.opened.isEmpty()) << d.why;
    }
    // The request still waits for its real reply, which opens once.
    reply(fromAnn);
    reply(fromAnn);
    EXPECT_EQ(bob.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("http://10.213.0.1:81/"))});

    // A reply that comes after the wait is over opens nothing.
    bob.app().core().webShare().askAddress(QStringLiteral("ann"));
    bob.clock.now += WebAddressRequests::PendingMilliseconds + 1;
    reply(fromAnn);
    EXPECT_EQ(bob.urlOpener.opened.size(), 1);
    EXPECT_TRUE(bob.dialogs.boxes.isEmpty());
}

TEST_F(WebShareTest, APortInUseIsExplainedAndTheBoxStaysTickedUntilUnticked)
{
    TestUser ann(hub, QStringLiteral("ann"));
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    const QString port = QString::number(holder.serverPort());
    settle(hub);

    clickEnableWeb(ann, port);
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].kind, ScriptedDialogs::BoxKind::Error);
    EXPECT_EQ(ann.dialogs.boxes[0].text,
              "The web server cannot listen on port " + port +
                  ": the port is already in use by another program. Choose another port, for "
                  "example 8080.");
    EXPECT_TRUE(options(ann).chkweb->isChecked());
    EXPECT_FALSE(options(ann).TxtPort->isEnabled());
    EXPECT_FALSE(ann.app().session().webServing());
    EXPECT_TRUE(logLines(ann).isEmpty());
    EXPECT_EQ(clearTexts(answersTo(hub, {"http://bob:ann"})),
              QStringList{"error://ann+bob:" + NotServing});

    clickEnableWeb(ann);
    EXPECT_FALSE(options(ann).chkweb->isChecked());
    EXPECT_TRUE(options(ann).TxtPort->isEnabled());
    EXPECT_FALSE(ann.app().session().webServing());
    EXPECT_TRUE(logLines(ann).isEmpty());

    // Not a number at all says so too.
    clickEnableWeb(ann, QStringLiteral("eighty"));
    ASSERT_EQ(ann.dialogs.boxes.size(), 2);
    EXPECT_TRUE(ann.dialogs.boxes[1].text.contains("\"eighty\" is not a port number"));
}

TEST_F(WebShareTest, GenerateWritesThePageBeepsAndServesTheFolderOnlyWhenWritten)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    TFrmOptions& dialog = options(ann);
    const QString programFolder = ann.app().options().sharedFolder();
    ASSERT_FALSE(programFolder.isEmpty());
    clickEnableWeb(ann, freeTcpPort());
    const std::uint16_t port = ann.app().core().webShare().webserver->listeningPort();

    // A folder that does not exist: the memo shows the page, the error box
    // says why, nothing else changes.
    QTemporaryDir share;
    const QString missing = share.filePath(QStringLiteral("missing"));
    dialog.TxtShared->setText(missing);
    dialog.Button1->click();
    ASSERT_EQ(ann.dialogs.boxes.size(), 1);
    EXPECT_EQ(ann.dialogs.boxes[0].text, "Cannot create file " + missing + "/index.html");
    EXPECT_TRUE(dialog.Memo1->toPlainText().startsWith(
        "<html><head><title>TWS - Tolvex Web Sharing</title>"));
    EXPECT_EQ(ann.beeper.beeps, 0);
    EXPECT_EQ(ann.app().options().sharedFolder(), programFolder);

    // An empty share path would put the page into the root folder.
    dialog.TxtShared->setText(QString());
    dialog.Button1->click();
    ASSERT_EQ(ann.dialogs.boxes.size(), 2);
    EXPECT_EQ(ann.dialogs.boxes[1].text, "Cannot create file index.html");
    EXPECT_EQ(ann.beeper.beeps, 0);
    EXPECT_EQ(ann.app().options().sharedFolder(), programFolder);

    // A real folder: the page is written whole, as the memo shows it, and the
    // folder is served from the next connection on.
    ASSERT_TRUE(writeFileBytes(share.filePath(QStringLiteral("notes <b>.txt")), "x"));
    EXPECT_EQ(statusOfGet(port, "/notes%20%3Cb%3E.txt"), "HTTP/1.1 404 Not Found");
    dialog.TxtShared->setText(share.path());
    dialog.Button1->click();
    EXPECT_EQ(ann.dialogs.boxes.size(), 2);
    EXPECT_EQ(ann.beeper.beeps, 1);
    EXPECT_EQ(ann.app().options().sharedFolder(), share.path() + "/");
    const QByteArray page = fileBytes(share.filePath(QStringLiteral("index.html")));
    EXPECT_EQ(QString::fromLatin1(page).replace("\r\n", "\n"), dialog.Memo1->toPlainText() + "\n");
    EXPECT_TRUE(page.contains("notes &#60;b&#62;.txt"));
    EXPECT_EQ(statusOfGet(port, "/"), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusOfGet(port, "/notes%20%3Cb%3E.txt"), "HTTP/1.1 200 OK");
}

TEST_F(WebShareTest, TheLogKeepsItsMostRecentLines)
{
    TestUser ann(hub, QStringLiteral("ann"));
    settle(hub);
    WebShare& share = ann.app().core().webShare();
    const int lines = WebShare::LogLinesKept + 1000;
    for (int i = 0; i < lines; ++i)
        share.webserverClientConnect(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256));
    const QStringList log = logLines(ann);
    ASSERT_EQ(log.size(), WebShare::LogLinesKept);
    EXPECT_EQ(log.first(), "Client connecting: 10.0.3.232"); // line 1000, counting from 0
    const int last = lines - 1;
    EXPECT_EQ(log.last(),
              QStringLiteral("Client connecting: 10.0.%1.%2").arg(last / 256).arg(last % 256));
    EXPECT_EQ(options(ann).TxtScroll->document()->blockCount(), WebShare::LogLinesKept);
}
