#include "window/TextUpdateBrowser.h"

#include "common/DesktopLogging.h"
#include "common/DesktopSettings.h"
#include "common/ProgramVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {
// A server that accepts the connection and then says nothing must not leave the
// panel on "Checking..." for good.
const int TransferTimeoutMilliseconds = 60000;

QString FailureText() {
    return QCoreApplication::translate(
        "TextUpdateBrowser", "<html><body><center>Failed to check for the latest version of Tessarine.</center></body></html>");
}

// An HTTP error status still brings a body worth reading; only a transfer that
// never got an answer, or broke off, counts as a failed check.
bool TransferFailed(const QNetworkReply* reply) {
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return !answered || error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure;
}

QByteArray Line(const QList<QByteArray>& lines, int index) {
    QByteArray line = index < lines.size() ? lines.at(index) : QByteArray();
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
} // namespace

TextUpdateBrowser::TextUpdateBrowser(QWidget* parent)
    : QTextBrowser(parent), _connection(this), _timer(this), _checkCount(0) {
    setHtml(tr("<html><body><center>Starting...</center></body></html>"));
    connect(&_timer, &QTimer::timeout, this, &TextUpdateBrowser::TimerTimeout);
    _timer.setSingleShot(false);
    _timer.start(CheckIntervalMilliseconds);
}

QUrl TextUpdateBrowser::VersionCheckServer() {
    const DesktopSettings settings;
    QUrl server;
    server.setScheme("http");
    server.setHost(settings.VersionCheckHost());
    server.setPort(settings.VersionCheckPort());
    return server;
}

QString TextUpdateBrowser::WebSiteAddress() { return DesktopSettings().WebSite(); }

void TextUpdateBrowser::Initialize() {
    setHtml(tr("<html><body><center>Checking for latest version...</center></body></html>"));
    try {
        QUrl url = VersionCheckServer();
        url.setPath("/appaccess/version.php");
        url.setQuery(QString("OSI=%1&OS=%2&Ver=%3&Elapsed=%4")
                         .arg("2", "-1", QString(ProgramVersion::VersionString), QString::number(_checkCount)),
                     QUrl::TolerantMode);

        QNetworkRequest request(url);
        // Like any answer, a redirect's own body is what gets read.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(TransferTimeoutMilliseconds);

        QNetworkReply* reply = _connection.get(request);
        reply->setReadBufferSize(MaxReplyBytes);
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] { ReplyDataArrived(reply); });
        connect(reply, &QNetworkReply::finished, this, [this, reply] { WebRequestFinished(reply); });
    } catch (const std::exception& failure) {
        qCWarning(versionLog) << "The version check could not start:" << failure.what();
        DisplayResult(false, 0, std::string());
    }
    ++_checkCount;
}

void TextUpdateBrowser::SetChecking(bool on) {
    if (!on) {
        _checking = false;
        _timer.stop();
        setHtml(tr("<html><body><center>Checking for a new version is turned off in the options.</center></body></html>"));
        return;
    }
    if (_checking)
        return;
    _checking = true;
    if (!_timer.isActive())
        _timer.start(CheckIntervalMilliseconds);
    Initialize();
}

void TextUpdateBrowser::TimerTimeout() { Initialize(); }

void TextUpdateBrowser::ReplyDataArrived(QNetworkReply* reply) {
    const QByteArray head = reply->peek(MaxReplyBytes);
    // Once the two lines are in, or the limit is reached, the rest is never read.
    if (head.size() >= MaxReplyBytes || head.count('\n') >= 2)
        WebRequestFinished(reply);
}

void TextUpdateBrowser::WebRequestFinished(QNetworkReply* reply) {
    // Runs once per reply: when it finishes, or earlier when enough has arrived.
    disconnect(reply, nullptr, this, nullptr);
    const bool failed = TransferFailed(reply);
    const QByteArray body = failed ? QByteArray() : reply->read(MaxReplyBytes);
    // A reply that already carries an error status has stopped by itself.
    if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
        reply->abort();
    reply->deleteLater();

    if (failed) {
        DisplayResult(false, 0, std::string());
        return;
    }
    const QList<QByteArray> lines = body.split('\n');
    const QByteArray versionLine = Line(lines, 0);
    const QByteArray textLine = Line(lines, 1);
    if (versionLine.isEmpty() || textLine.isEmpty()) {
        DisplayResult(false, 0, std::string());
        return;
    }
    bool isNumber = false;
    const int version = versionLine.toInt(&isNumber, 10);
    if (!isNumber) {
        DisplayResult(false, 0, std::string());
        return;
    }
    DisplayResult(true, version, textLine.toStdString());
}

void TextUpdateBrowser::DisplayResult(bool success, int version, std::string text) {
    QString html;
    if (!success) {
        html = FailureText();
    } else if (version <= ProgramVersion::VersionNumber) {
        QFile page(":/Orvandel/CurrentVersion.htm");
        if (page.open(QIODevice::ReadOnly))
            html = QString::fromUtf8(page.readAll());
    } else {
        // The reply travels over plain HTTP, so anyone on the way can write it: it
        // is shown as text, never as markup or links.
        const QString shownText = QString::fromUtf8(text.c_str(), static_cast<int>(text.size())).toHtmlEscaped();
        html = tr("<html><body><center><b>There is new version of Tessarine (%1) available. Visit the "
                  "<a href=\"%2\">website</a> to download the latest.</b></center></body></html>")
                   .arg(shownText, WebSiteAddress().toHtmlEscaped());
    }
    setHtml(html);
}
