/*
 * Drives a TextUpdateBrowser through its version check against a small HTTP server on loopback and
 * compares the text it ends up showing. Each test stores the server's address in the settings,
 * calls Initialize and processes events until the "checking" text is replaced; browser and server
 * share the test thread, so neither moves on unless events are processed. The replies range from
 * well-formed ones to broken, endless and markup-laden ones, and the text falls into three
 * outcomes: current, newer or failed. The request line, the timer and the reading of the server
 * settings are checked as well.
 */
#include "window/TextUpdateBrowser.h"

#include "common/DesktopComicUtilities.h"
#include "EventLoopWait.h"
#include "SettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The check's host and port are settings; tests point them at loopback.
void PointVersionCheckAt(quint16 port) {
    const auto settings = TestSupport::SettingsStore();
    settings->setValue("VersionCheck/Host", "127.0.0.1");
    settings->setValue("VersionCheck/Port", port);
}

QByteArray HttpReply(int status, const QByteArray& body) {
    // Content-Length is taken from the body, so these replies are complete by their own account; a
    // cut-off reply has to be written out by hand, as the BrokenTransfer case does.
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A tiny HTTP server on loopback: answers every request with the same bytes,
// optionally followed by an endless stream, and records what it was asked.
class LoopbackHttpServer {
public:
    // Bounds the endless stream, so that a client that never hangs up fails the test instead of
    // being fed forever.
    static constexpr qint64 EndlessCap = 64 * 1024 * 1024;

    explicit LoopbackHttpServer(QByteArray response, QByteArray endlessChunk = QByteArray())
        : _response(std::move(response)), _endlessChunk(std::move(endlessChunk)) {
        // Port 0 lets the system pick a free port, which Port() then reports.
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop.
            while (QTcpSocket* socket = _server.nextPendingConnection())
                Serve(socket);
        });
    }

    quint16 Port() const { return _server.serverPort(); }
    const std::vector<QByteArray>& Requests() const { return _requests; }
    qint64 BytesSent() const { return _sent; }
    bool ClientClosed() const { return _clientClosed; }

    void UseForVersionCheck() const { PointVersionCheckAt(Port()); }

private:
    void Serve(QTcpSocket* socket) {
        // The request head may arrive in pieces, so they are gathered here until the blank line is
        // seen. The handler shares ownership of the buffer, which keeps it alive after Serve
        // returns.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headerEnd = received->indexOf("\r\n\r\n");
            if (headerEnd < 0 || socket->property("answered").toBool())
                return;
            // Marks the socket so that data arriving after the head does not bring a second
            // answer.
            socket->setProperty("answered", true);
            _requests.push_back(received->left(headerEnd));
            _sent += socket->write(_response);
            // The close waits until the queued response has been written, so the client still gets
            // all of it.
            if (_endlessChunk.isEmpty())
                socket->disconnectFromHost();
        });
        if (!_endlessChunk.isEmpty()) {
            // The response's own bytesWritten starts the stream, and each later one tops it up.
            // With less than 256 KiB queued another chunk is added, which keeps memory bounded
            // when the client reads slowly.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                if (socket->state() == QAbstractSocket::ConnectedState && _sent < EndlessCap &&
                    socket->bytesToWrite() < 256 * 1024)
                    _sent += socket->write(_endlessChunk);
            });
            // In endless mode this server does not hang up itself, so a disconnect here means that
            // the client did.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { _clientClosed = true; });
        }
        // Deletion is put off to the event loop, as the socket is still emitting its signal at
        // this point.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer _server;
    QByteArray _response;
    QByteArray _endlessChunk;
    std::vector<QByteArray> _requests;
    qint64 _sent = 0;
    bool _clientClosed = false;
};

// Waiting code takes any text other than this one as the end of a check.
const QString CheckingText = "Checking for latest version...";
const QString FailureText = "Failed to check for the latest version of Tessarine.";

QString NewerText(const QString& version) {
    return "There is new version of Tessarine (" + version + ") available. Visit the website to download the latest.";
}

QString CurrentVersionText() {
    QFile page(":/Orvandel/CurrentVersion.htm");
    if (!page.open(QIODevice::ReadOnly))
        return QString();
    // The page goes through a QTextDocument so that its plain text can be compared with the
    // browser's toPlainText(). A missing resource gives an empty string, which the caller has to
    // rule out first.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(page.readAll()));
    return document.toPlainText();
}

struct Anchor {
    QString text;
    QString href;
};

// Plain text hides link targets, so they are read from the character formats. Each fragment gives
// one entry, so a link whose formatting changes halfway would count twice.
std::vector<Anchor> Anchors(const QTextDocument* document) {
    std::vector<Anchor> anchors;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors.push_back({it.fragment().text(), it.fragment().charFormat().anchorHref()});
    return anchors;
}

bool HasImage(const QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

// Runs one check against the server and waits for its answer.
QString CheckAgainst(LoopbackHttpServer& server, TextUpdateBrowser& browser) {
    // The settings are written after the browser was built but before Initialize, so the address
    // has to be read no earlier than that call. Initialize shows the checking text before it
    // returns, so the wait below cannot end on the initial "Starting..." text.
    server.UseForVersionCheck();
    browser.Initialize();
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return browser.toPlainText() != CheckingText; }));
    return browser.toPlainText();
}

} // namespace

TEST(TextUpdateBrowserTest, StartsIdleThenRequestsWithTheCheckCountOnEveryTick) {
    LoopbackHttpServer server(HttpReply(200, "16\nv1.40\n"));
    server.UseForVersionCheck();
    TextUpdateBrowser browser;
    EXPECT_EQ(browser.toPlainText(), "Starting...");
    QTimer* timer = browser.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    // 43200000 ms is 12 hours.
    EXPECT_EQ(timer->interval(), 43200000);

    browser.Initialize();
    EXPECT_EQ(browser.toPlainText(), CheckingText);
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return server.Requests().size() == 1; }));

    // Let the real timer drive the next check.
    timer->start(50);
    // At 50 ms more than one tick may pass before the loop looks again, so two or more requests
    // are accepted.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return server.Requests().size() >= 2; }));
    timer->stop();

    // Splitting at the line feed leaves the carriage return on each line, hence trimmed(). Elapsed
    // counts the checks made before this one: 0 in the first request, 1 in the second.
    const QList<QByteArray> first = server.Requests()[0].split('\n');
    EXPECT_EQ(first[0].trimmed(), "GET /appaccess/version.php?OSI=2&OS=-1&Ver=v1.40&Elapsed=0 HTTP/1.1");
    EXPECT_TRUE(server.Requests()[0].contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n"));
    EXPECT_EQ(server.Requests()[1].split('\n')[0].trimmed(),
              "GET /appaccess/version.php?OSI=2&OS=-1&Ver=v1.40&Elapsed=1 HTTP/1.1");
}

enum class Outcome { Current, Newer, Failure };

struct ReplyCase {
    const char* name;
    QByteArray response;
    Outcome outcome;
};

// GoogleTest finds this by argument type and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class TextUpdateBrowserReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TextUpdateBrowserReplyTest, ShowsWhatTheReplySays) {
    LoopbackHttpServer server(GetParam().response);
    TextUpdateBrowser browser;
    const QString shown = CheckAgainst(server, browser);

    switch (GetParam().outcome) {
    case Outcome::Current: {
        const QString expected = CurrentVersionText();
        ASSERT_FALSE(expected.isEmpty()) << "the version page resource is missing";
        EXPECT_EQ(shown, expected);
        break;
    }
    case Outcome::Newer: {
        EXPECT_EQ(shown, NewerText("v1.50"));
        const std::vector<Anchor> anchors = Anchors(browser.document());
        ASSERT_EQ(anchors.size(), 1u);
        EXPECT_EQ(anchors[0].text, "website");
        EXPECT_EQ(anchors[0].href, TextUpdateBrowser::WebSiteAddress());
        const QTextBlock block = browser.document()->begin();
        // The mask drops any vertical alignment flags before the comparison.
        EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(block.begin().fragment().charFormat().fontWeight(), QFont::Bold);
        break;
    }
    case Outcome::Failure:
        EXPECT_EQ(shown, FailureText);
        break;
    }
}

// The number in the first line decides: 15 and 16 count as current, 17 as newer. The body counts
// rather than the status, so a 404 with two good lines is still an answer, while the 500 page
// fails for want of a number. An empty second line is not made up for by the third. BrokenTransfer
// promises 100 bytes and sends 7, so its "v1.5" must not be taken for a version, although a
// missing final line end alone is accepted.
INSTANTIATE_TEST_SUITE_P(
    Replies, TextUpdateBrowserReplyTest,
    ::testing::Values(
        ReplyCase{"SameVersion", HttpReply(200, "16\nv1.40\n"), Outcome::Current},
        ReplyCase{"OlderVersionWithCrLf", HttpReply(200, "15\r\nv1.30\r\n"), Outcome::Current},
        ReplyCase{"NewerVersion", HttpReply(200, "17\nv1.50\nignored third line\n"), Outcome::Newer},
        ReplyCase{"NewerWithoutFinalLineEnd", HttpReply(200, "17\nv1.50"), Outcome::Newer},
        ReplyCase{"NotFoundStatusWithValidBody", HttpReply(404, "17\nv1.50\n"), Outcome::Newer},
        ReplyCase{"NotANumber", HttpReply(200, "x\nv1.50\n"), Outcome::Failure},
        ReplyCase{"SingleLine", HttpReply(200, "17\n"), Outcome::Failure},
        ReplyCase{"EmptySecondLine", HttpReply(200, "17\n\nv1.50\n"), Outcome::Failure},
        ReplyCase{"EmptyBody", HttpReply(200, ""), Outcome::Failure},
        ReplyCase{"ServerErrorPage", HttpReply(500, "<html>oops</html>"), Outcome::Failure},
        ReplyCase{"BrokenTransfer",
                  "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n17\nv1.5", Outcome::Failure}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(TextUpdateBrowserTest, RefusedConnectionShowsTheFailureText) {
    // The probe finds a free port and releases it at the end of its block, so nothing listens
    // there and the connection is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    PointVersionCheckAt(closedPort);
    TextUpdateBrowser browser;
    browser.Initialize();
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return browser.toPlainText() != CheckingText; }));
    EXPECT_EQ(browser.toPlainText(), FailureText);
}

TEST(TextUpdateBrowserTest, ReplyTextIsShownAsTextNeverAsMarkup) {
    // Besides tags, the text holds "%2", which a later QString::arg would replace, and "&amp;",
    // which would shrink to "&" if it were read as HTML. Both must appear as they were sent.
    const QByteArray hostile = "<a href=\"http://evil.example/\">v9</a><img src=\"x.png\"> %2 &amp;";
    LoopbackHttpServer server(HttpReply(200, "17\n" + hostile + "\n"));
    {
        const auto settings = TestSupport::SettingsStore();
        settings->setValue("VersionCheck/WebSite", "http://site.example/get?a=1&b=\"2\"");
    }
    TextUpdateBrowser browser;
    EXPECT_EQ(CheckAgainst(server, browser), NewerText(QString::fromUtf8(hostile)));

    const std::vector<Anchor> anchors = Anchors(browser.document());
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].text, "website");
    // The ampersand and the quotes of the configured address must come through the link's markup
    // unchanged.
    EXPECT_EQ(anchors[0].href, "http://site.example/get?a=1&b=\"2\"");
    EXPECT_FALSE(HasImage(browser.document()));
}

struct EndlessCase {
    const char* name;
    QByteArray start;
    QByteArray chunk;
    QString shown;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class TextUpdateBrowserEndlessTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(TextUpdateBrowserEndlessTest, StopsReadingAfterAFewKilobytes) {
    // With no Content-Length the body ends only when the connection closes, so the browser cannot
    // wait for the end before it answers. The start is sent once, then the chunk over and over.
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + GetParam().start, GetParam().chunk);
    TextUpdateBrowser browser;
    EXPECT_EQ(CheckAgainst(server, browser), GetParam().shown);
    // The browser hangs up instead of reading on (or stalling the server forever).
    EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return server.ClientClosed(); }));
    // A total below the cap shows that the stream ended because the client left, not because the
    // server ran out.
    EXPECT_LT(server.BytesSent(), LoopbackHttpServer::EndlessCap);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TextUpdateBrowserEndlessTest,
    ::testing::Values(EndlessCase{"TwoLinesThenJunk", "17\nv1.50\n", QByteArray(65536, 'j'), NewerText("v1.50")},
                      EndlessCase{"NumberThatNeverEnds", "1", QByteArray(65536, '7'), FailureText}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

TEST(TextUpdateBrowserTest, ServerSettingsFallBackToTheDefaultPortWhenUnusable) {
    struct Case {
        QVariant port;
        int expected;
    };
    // Port 0, a port above 65535 and text that is no number all fall back to 80, as does a missing
    // entry.
    for (const Case& c : {Case{QVariant(), 80}, Case{8080, 8080}, Case{0, 80}, Case{70000, 80}, Case{"abc", 80}}) {
        {
            const auto settings = TestSupport::SettingsStore();
            settings->setValue("VersionCheck/Host", " 127.0.0.1 ");
            // An invalid variant stands for "not set": the key is removed, since a port stored by
            // an earlier test might still be there.
            if (c.port.isValid())
                settings->setValue("VersionCheck/Port", c.port);
            else
                settings->remove("VersionCheck/Port");
        }
        const QUrl server = TextUpdateBrowser::VersionCheckServer();
        EXPECT_EQ(server.scheme(), "http");
        EXPECT_EQ(server.host(), "127.0.0.1");
        EXPECT_EQ(server.port(), c.expected) << c.port.toString().toStdString();
    }
}
