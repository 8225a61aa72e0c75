#pragma once

#include <QCoreApplication>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QUrl>

// What went wrong with a request to a catalog, in words for the user.
class CatalogFault {
    Q_DECLARE_TR_FUNCTIONS(CatalogFault)

public:
    CatalogFault() = delete;

    // `timedOut` tells a transfer timeout from a cancel (Qt reports both alike);
    // `sslErrors` are the certificate problems reported before the handshake failed.
    static QString Describe(QNetworkReply::NetworkError error, int httpStatus, const QUrl& address,
                            const QList<QSslError>& sslErrors, bool timedOut, int timeoutMilliseconds);
    // Describes a finished reply.
    static QString Describe(const QNetworkReply* reply, const QList<QSslError>& sslErrors, bool timedOut,
                            int timeoutMilliseconds);
};
