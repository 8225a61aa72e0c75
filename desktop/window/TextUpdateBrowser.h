#pragma once

#include <QNetworkAccessManager>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <string>

class QNetworkReply;

// The one-line panel of the home tab that asks the version-check server whether
// a newer release exists, at start-up and every 12 hours.
class TextUpdateBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit TextUpdateBrowser(QWidget* parent = nullptr);

    // Starts one check; the panel shows the answer when the reply is in.
    void Initialize();
    // On: checks now (unless already checking) and every 12 hours. Off: never contacts
    // the server and says so.
    void SetChecking(bool on);

    // Only this much of a reply is ever read: the two lines that matter are short,
    // and a huge or endless reply must not grow memory.
    static constexpr qint64 MaxReplyBytes = 4096;
    static constexpr int CheckIntervalMilliseconds = 43200000;

    // Both come from the settings store (keys "VersionCheck/Host", "VersionCheck/Port"
    // and "VersionCheck/WebSite"), with defaults when absent or unusable.
    static QUrl VersionCheckServer();
    static QString WebSiteAddress();

private slots:
    void WebRequestFinished(QNetworkReply* reply);
    void TimerTimeout();

private:
    void ReplyDataArrived(QNetworkReply* reply);
    void DisplayResult(bool success, int version, std::string text);

    QNetworkAccessManager _connection;
    QTimer _timer;
    int _checkCount;
    bool _checking = false;
};
