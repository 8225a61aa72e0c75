/*
 * Runs CatalogClient against servers on the local machine that answer as each test tells them: in
 * full, slowly, cut off, too late or with a refusal. A request returns a number; the client's
 * signals, connected in MakeClient, fill the Outcome under that number, and Wait runs the event
 * loop until it has ended. Failed downloads are checked by the message given and by what is left
 * in the cache folder. Folders, server and client are made anew for each test.
 */
#include "EventLoopWait.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"
#include "TestArchive.h"
#include "catalogs/CatalogClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <map>

using TestSupport::LoopbackHttpServer;
using Velloran::CatalogAcquisition;
using Velloran::CatalogFeed;
using Velloran::ComicMediaKind;

namespace {

using Response = LoopbackHttpServer::Response;

// What the signals have told about one request. ended is set by the signals that finish it, while
// received already changes during a download and can be read before the end.
struct Outcome {
    bool ended = false;
    bool canceled = false;
    QString message;
    QString path;
    CatalogFeed feed;
    QImage image;
    qint64 received = 0;
};

// The body goes in as it is, so it must be ready XML: links, entries or both.
QByteArray AtomFeed(const QByteArray& body) {
    return "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Shelf</title>" + body + "</feed>";
}

// The relation marks the link as a download and the type as a CBZ comic, which lets
// ReadableAcquisition pick it. The href may be relative.
QByteArray AtomComic(const QByteArray& title, const QByteArray& href) {
    return "<entry><title>" + title + "</title><link rel=\"http://opds-spec.org/acquisition\" href=\"" + href +
           "\" type=\"application/vnd.comicbook+zip\"/></entry>";
}

class CatalogClientTest : public ::testing::Test {
protected:
    void SetUp() override { MakeClient(10000); }

    // A test that needs another time limit calls this again before its first request. The new
    // client replaces the one from SetUp and works on the same cache folder.
    void MakeClient(int timeoutMilliseconds) {
        CatalogClient::Options options;
        options.cacheFolder = Cache();
        options.timeoutMilliseconds = timeoutMilliseconds;
        _client = std::make_unique<CatalogClient>(options);
        QObject::connect(_client.get(), &CatalogClient::FeedReady, [this](int r, const std::shared_ptr<const CatalogFeed>& feed) {
            _outcomes[r].feed = *feed;
            // Set after the result here and in the other handlers, so a test woken by it finds the
            // rest filled in.
            _outcomes[r].ended = true;
        });
        QObject::connect(_client.get(), &CatalogClient::Downloaded, [this](int r, const QString& path) {
            _outcomes[r].path = path;
            _outcomes[r].ended = true;
        });
        QObject::connect(_client.get(), &CatalogClient::ImageReady, [this](int r, const QImage& image) {
            _outcomes[r].image = image;
            _outcomes[r].ended = true;
        });
        QObject::connect(_client.get(), &CatalogClient::Failed, [this](int r, const QString& message) {
            _outcomes[r].message = message;
            _outcomes[r].ended = true;
        });
        QObject::connect(_client.get(), &CatalogClient::Canceled, [this](int r) {
            _outcomes[r].canceled = true;
            _outcomes[r].ended = true;
        });
        // Leaves ended alone, because progress is reported while the download is still running;
        // received keeps the latest count.
        QObject::connect(_client.get(), &CatalogClient::DownloadProgress,
                         [this](int r, qint64 received, qint64) { _outcomes[r].received = received; });
    }

    // Returns a reference into _outcomes. std::map leaves its entries in place, so an earlier
    // result stays valid while later requests add theirs; tests rely on this when they pass the
    // feed of one result to the next request. After a timeout the outcome is returned as far as it
    // was filled.
    const Outcome& Wait(int request) {
        EXPECT_TRUE(TestSupport::ProcessEventsUntil([&] { return _outcomes[request].ended; }, 20000)) << request;
        return _outcomes[request];
    }

    QString Cache() const { return QString::fromStdString(_cacheDir.File("cache")); }
    // Hidden files are listed as well, so a partial file whose name starts with a dot would be
    // noticed too.
    QStringList CacheFiles() const { return QDir(Cache()).entryList(QDir::Files | QDir::Hidden); }

    // A real archive is needed, because the client looks at the content: a web page sent under a
    // neutral type is turned away further down.
    QByteArray ComicBytes() {
        const std::string path = _sources.File("comic.cbz");
        TestSupport::WriteZip(path, {{"1.png", std::string(20000, 'x')}, {"2.png", "y"}}, false);
        return QByteArray::fromStdString(TestSupport::ReadFileBytes(path));
    }

    // Builds by hand what a feed entry would supply. The kind is derived from the type, so passing
    // application/epub+zip gives an acquisition that the client has to refuse.
    CatalogAcquisition Acquisition(const QString& path, const char* type = "application/vnd.comicbook+zip") {
        return {_server.Url(path).toString().toStdString(), type, Velloran::ComicMediaType::KindOf(type)};
    }

    TestSupport::TempDir _cacheDir;
    TestSupport::TempDir _sources;
    LoopbackHttpServer _server;
    // Declared after the folders and the server, so it is destroyed before them and does not
    // outlive what it works with.
    std::unique_ptr<CatalogClient> _client;
    std::map<int, Outcome> _outcomes;
};

TEST_F(CatalogClientTest, FeedsAreFetchedParsedAndFollowedToTheirNextPage) {
    // The links are relative and must be resolved against the address of their feed: "opds?page=2"
    // becomes /opds?page=2, and on the second page "get/2.cbz" becomes /get/2.cbz, because /opds
    // lies directly under the root.
    _server.Serve("/opds", {200, "application/atom+xml;profile=opds-catalog;kind=acquisition",
                            AtomFeed("<link rel=\"next\" href=\"opds?page=2\" type=\"application/atom+xml\"/>" +
                                     AtomComic("One", "/get/1.cbz"))});
    _server.Serve("/opds?page=2", {200, "application/atom+xml", AtomFeed(AtomComic("Two", "get/2.cbz"))});
    const Outcome& first = Wait(_client->FetchFeed(_server.Url("/opds")));
    ASSERT_EQ(first.message, "");
    ASSERT_EQ(first.feed.entries.size(), 1u);
    EXPECT_EQ(first.feed.entries[0].ReadableAcquisition()->href, _server.Url("/get/1.cbz").toString().toStdString());
    const int next = _client->FetchNext(first.feed);
    ASSERT_GT(next, 0);
    const Outcome& second = Wait(next);
    ASSERT_EQ(second.feed.entries.size(), 1u);
    EXPECT_EQ(second.feed.entries[0].title, "Two");
    EXPECT_EQ(second.feed.entries[0].ReadableAcquisition()->href, _server.Url("/get/2.cbz").toString().toStdString());
    // The second page has no next link, so no request is started and -1 is returned instead of a
    // request number.
    EXPECT_EQ(_client->FetchNext(second.feed), -1);
}

TEST_F(CatalogClientTest, SearchGoesThroughTheOpenSearchDescriptionOrTheFeedsTemplate) {
    // This feed only points to a description, so a search takes two steps: fetch /osd.xml, then
    // the address made from the template in it.
    _server.Serve("/opds", {200, "application/atom+xml",
                            AtomFeed("<link rel=\"search\" href=\"/osd.xml\" type=\"application/opensearchdescription+xml\"/>")});
    _server.Serve("/osd.xml", {200, "application/opensearchdescription+xml",
                               "<OpenSearchDescription>"
                               "<Url type=\"application/atom+xml\" template=\"/search?q={searchTerms}\"/></OpenSearchDescription>"});
    // The space in "saga 1" must arrive encoded as %20, or the server finds nothing under the
    // address.
    _server.Serve("/search?q=saga%201", {200, "application/atom+xml", AtomFeed(AtomComic("Saga 1", "/get/1.cbz"))});
    _server.Serve("/opds2", {200, "application/opds+json",
                             R"({"metadata": {"title": "J"}, "links": [{"rel": "search", "href": "/find{?query}", "templated": true}]})"});
    // The JSON feed carries the template itself: /find{?query} with "saga 1" becomes
    // /find?query=saga%201, so no description is fetched.
    _server.Serve("/find?query=saga%201",
                  {200, "application/opds+json",
                   R"({"metadata": {"title": "Found"}, "publications": [{"metadata": {"title": "Saga 1"},
                      "links": [{"rel": "http://opds-spec.org/acquisition", "href": "/get/1.cbz", "type": "application/zip"}]}]})"});
    for (const char* root : {"/opds", "/opds2"}) {
        const Outcome& feed = Wait(_client->FetchFeed(_server.Url(root)));
        const Outcome& found = Wait(_client->Search(feed.feed, "saga 1"));
        EXPECT_EQ(found.message, "") << root;
        ASSERT_EQ(found.feed.entries.size(), 1u) << root;
        EXPECT_EQ(found.feed.entries[0].title, "Saga 1");
    }
    // Even a search that cannot start gets a request number and ends through the Failed signal, so
    // callers handle one kind of failure only.
    const Outcome& none = Wait(_client->Search(CatalogFeed(), "x"));
    EXPECT_EQ(none.message, "This catalog offers no search.");
}

TEST_F(CatalogClientTest, ADownloadArrivesWholeInTheCacheAndIsReusedFromThere) {
    const QByteArray comic = ComicBytes();
    Response slow{200, "application/vnd.comicbook+zip", comic};
    slow.chunkBytes = 4096;
    slow.chunkMilliseconds = 20; // slow but steady: no timeout
    _server.Serve("/get/1.cbz", slow);
    // The limit is 2000 milliseconds against 20 between two chunks, so a steady download must not
    // run into it.
    MakeClient(2000);
    const Outcome& done = Wait(_client->Download(Acquisition("/get/1.cbz")));
    ASSERT_EQ(done.message, "");
    EXPECT_EQ(done.received, comic.size());
    QFile file(done.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), comic);
    // The finished comic is the one file in the folder, so no partial file is left beside it.
    EXPECT_EQ(CacheFiles(), QStringList{QFileInfo(done.path).fileName()});

    const Outcome& again = Wait(_client->Download(Acquisition("/get/1.cbz")));
    EXPECT_EQ(again.path, done.path);
    // The second download was answered from the cache: it gave the same path, and the server has
    // seen just one request.
    EXPECT_EQ(_server.Requests().count("/get/1.cbz"), 1);
}

TEST_F(CatalogClientTest, FaultsEndWithAClearMessageAndNothingHalfWritten) {
    // 500 milliseconds show up in the message as "0.5 seconds" and lie far below the 5000 that the
    // silent answer is held back.
    MakeClient(500);
    const QByteArray comic = ComicBytes();
    Response cut{200, "application/zip", comic};
    // Half of the body arrives before the connection ends, so a partial file may already exist and
    // has to be removed.
    cut.cutAfterBytes = comic.size() / 2;
    Response silent{200, "application/zip", comic};
    silent.delayMilliseconds = 5000;
    Response locked{200, "application/zip", comic};
    locked.requiredUser = "reader:secret";
    _server.Serve("/cut.cbz", cut);
    _server.Serve("/silent.cbz", silent);
    _server.Serve("/locked.cbz", locked);
    // Both pages are HTML, but only the first says so. It is refused for its type, text/html; the
    // second comes as application/octet-stream, which tells nothing, so its content has to give it
    // away.
    _server.Serve("/login.cbz", {200, "text/html; charset=utf-8", "<html>Please log in</html>"});
    _server.Serve("/disguised.cbz", {200, "application/octet-stream", "<html>Please log in</html>"});
    _server.Serve("/forbidden.cbz", {403, "text/html", "<html>no</html>"});
    _server.Serve("/broken.cbz", {503, "text/html", "<html>down</html>"});
    const QString host = QStringLiteral("127.0.0.1:%1").arg(_server.Url("/").port());
    // Some of the messages are only the telling part of a longer text, which is why the loop below
    // uses contains() and not equality.
    const struct {
        const char* name;
        CatalogAcquisition acquisition;
        QString message;
    } cases[] = {
        {"refused",
         {QStringLiteral("http://127.0.0.1:%1/x.cbz").arg(LoopbackHttpServer::ClosedPort()).toStdString(),
          "application/zip", ComicMediaKind::Cbz},
         "refused the connection: is the server running?"},
        {"silent", Acquisition("/silent.cbz"), host + " did not answer within 0.5 seconds."},
        {"cut off", Acquisition("/cut.cbz"), "was cut"},
        {"no credentials", Acquisition("/locked.cbz"), host + " asks for a user name and password, or refused the ones given (401)."},
        {"missing", Acquisition("/missing.cbz"), host + " has nothing at /missing.cbz (404)."},
        {"forbidden", Acquisition("/forbidden.cbz"), host + " does not allow access to /forbidden.cbz (403)."},
        {"server error", Acquisition("/broken.cbz"), host + " failed to answer (503); try again later."},
        {"web page", Acquisition("/login.cbz"), "The server sent text/html instead of the announced CBZ comic."},
        {"disguised web page", Acquisition("/disguised.cbz"),
         "The server announced a CBZ comic but sent something that is not a comic."},
        {"not a comic format", Acquisition("/x.epub", "application/epub+zip"), "This entry offers no format the reader opens"},
        {"not a web address", {"file:///etc/passwd", "application/zip", ComicMediaKind::Cbz}, "Only http and https addresses"},
    };
    // All cases share one client and one cache folder. The folder is checked after each case, so a
    // leftover is reported under the name of the case that made it.
    for (const auto& c : cases) {
        const Outcome& outcome = Wait(_client->Download(c.acquisition));
        EXPECT_TRUE(outcome.path.isEmpty()) << c.name;
        EXPECT_TRUE(outcome.message.contains(c.message)) << c.name << ": " << outcome.message.toStdString();
        EXPECT_EQ(CacheFiles(), QStringList()) << c.name;
    }
}

TEST_F(CatalogClientTest, CredentialsAreGivenWhenAskedAndARefusalIsNotRetried) {
    Response locked{200, "application/atom+xml", AtomFeed(AtomComic("Private", "/p.cbz"))};
    locked.requiredUser = "reader:secret";
    _server.Serve("/private", locked);
    // Credentials belong to the server's address, not to a single request, so they are set before
    // the fetch. The wrong password must end in the 401 message.
    _client->SetCredentials(_server.Url("/"), "reader", "wrong");
    EXPECT_TRUE(Wait(_client->FetchFeed(_server.Url("/private"))).message.contains("(401)"));
    // New credentials replace the refused ones in the same client. If it kept using the old ones,
    // the same address would fail again here.
    _client->SetCredentials(_server.Url("/"), "reader", "secret");
    const Outcome& allowed = Wait(_client->FetchFeed(_server.Url("/private")));
    EXPECT_EQ(allowed.message, "");
    EXPECT_EQ(allowed.feed.entries.size(), 1u);
}

TEST_F(CatalogClientTest, ACanceledDownloadLeavesNothing) {
    Response slow{200, "application/zip", ComicBytes()};
    slow.chunkBytes = 1024;
    slow.chunkMilliseconds = 50;
    _server.Serve("/slow.cbz", slow);
    // Chunks of 1024 bytes, 50 milliseconds apart, stretch the download, so it can be canceled
    // halfway.
    const int request = _client->Download(Acquisition("/slow.cbz"));
    // Waits for the first bytes, so that the cancel meets a download whose file has already been
    // started.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _outcomes[request].received > 0; }));
    EXPECT_EQ(CacheFiles().size(), 1); // the partial file
    _client->Cancel(request);
    // A canceled request still ends with a signal of its own, Canceled, so Wait works for it as
    // for the others.
    const Outcome& outcome = Wait(request);
    EXPECT_TRUE(outcome.canceled);
    EXPECT_EQ(CacheFiles(), QStringList());
}

TEST_F(CatalogClientTest, FeedFaultsGiveOneMessage) {
    _server.Serve("/page", {200, "text/html", "<html><body>Sign in</body></html>"});
    // The text after the closing feed tag damages the XML behind a complete entry.
    _server.Serve("/cut", {200, "application/atom+xml", AtomFeed(AtomComic("One", "/1.cbz")) + "<entry><ti"});
    const Outcome& page = Wait(_client->FetchFeed(_server.Url("/page")));
    EXPECT_EQ(page.message, "127.0.0.1 sent a web page instead of a catalog feed; is this the catalog's address?");
    const Outcome& cut = Wait(_client->FetchFeed(_server.Url("/cut")));
    // A damaged feed does not count as a failed request: it arrives through FeedReady with the
    // entry read so far, and the damage is told in feed.error.
    EXPECT_EQ(cut.message, "");
    EXPECT_EQ(cut.feed.entries.size(), 1u);
    EXPECT_NE(cut.feed.error.find("showing the 1 entry before the damage"), std::string::npos) << cut.feed.error;
}

// A second client starting on the same cache (a second window, or a client made
// again) once removed the first one's download while it arrived.
TEST_F(CatalogClientTest, AClientStartingOnTheSameCacheLeavesADownloadInProgressAlone) {
    const QByteArray comic = ComicBytes();
    Response slow{200, "application/vnd.comicbook+zip", comic};
    slow.chunkBytes = 2048;
    slow.chunkMilliseconds = 20;
    _server.Serve("/get/1.cbz", slow);
    const int request = _client->Download(Acquisition("/get/1.cbz"));
    // The first download must have begun writing before the second client starts, or there would
    // be nothing in the folder for it to disturb.
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return _outcomes[request].received > 0; }));
    CatalogClient::Options options;
    options.cacheFolder = Cache();
    CatalogClient second(options);
    bool prepared = false;
    // Requests run after the client prepared its cache.
    QObject::connect(&second, &CatalogClient::Failed, [&](int, const QString&) { prepared = true; });
    // Only http and https are accepted, so this fails without needing a server. The failure is the
    // sign that the second client is done with the cache folder.
    second.FetchFeed(QUrl("ftp://127.0.0.1/"));
    ASSERT_TRUE(TestSupport::ProcessEventsUntil([&] { return prepared; }));
    // Now the first download has to end as if it were alone: no message, and every byte in the
    // file.
    const Outcome& done = Wait(request);
    EXPECT_EQ(done.message, "");
    QFile file(done.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), comic);
}

// A server whose certificate no authority signed: the error is told, never skipped.
TEST_F(CatalogClientTest, ACertificateErrorIsShownAndNothingIsFetched) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    TestSupport::TempDir keys;
    const QString key = QString::fromStdString(keys.File("key.pem"));
    const QString certificate = QString::fromStdString(keys.File("cert.pem"));
    QProcess openssl;
    // Makes a key and a certificate signed with that same key, valid for two days. -nodes leaves
    // the key without a passphrase, so it can be read below without asking for one.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "2",
                              "-keyout", key, "-out", certificate});
    // waitForFinished also returns false if the program could not be started, so a machine without
    // openssl skips the test instead of failing it.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl could not make a certificate";
    QFile keyFile(key);
    QFile certificateFile(certificate);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
    QSslServer server;
    server.setSslConfiguration(configuration);
    // Port 0 lets the system choose a free port; serverPort() gives the chosen one for the address
    // below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Counts data that reaches the server through the encrypted connection. It must stay 0,
    // because the client has to stop at the certificate before it sends a request.
    int served = 0;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&served, socket] {
                ++served;
                // A complete answer, so a client that went on past the certificate would get a
                // reply and not end with the expected message.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/atom+xml\r\nContent-Length: 0\r\n\r\n");
            });
        }
    });
    const Outcome& outcome = Wait(_client->FetchFeed(QUrl(QStringLiteral("https://127.0.0.1:%1/opds").arg(server.serverPort()))));
    EXPECT_TRUE(outcome.message.startsWith("The secure connection to 127.0.0.1:")) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains("certificate")) << outcome.message.toStdString();
    EXPECT_EQ(served, 0);
}

} // namespace
