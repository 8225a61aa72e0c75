/*
 * Turns a failed network reply into one sentence for the user. The first match wins, in the order
 * of timeout flag, TLS errors, HTTP status and Qt's error code, with a general sentence last. The
 * overload taking a reply only reads these values from it and passes them on.
 */
#include "CatalogFault.h"

QString CatalogFault::Describe(QNetworkReply::NetworkError error, int httpStatus, const QUrl& address,
                               const QList<QSslError>& sslErrors, bool timedOut, int timeoutMilliseconds) {
    // QUrl reports -1 when the address names no port, and then the host stands alone.
    const QString host = address.port() > 0 ? QStringLiteral("%1:%2").arg(address.host()).arg(address.port())
                                             : address.host();
    // Dividing by 1000.0 keeps fractions: 30000 becomes 30 and 1500 becomes 1.5.
    const QString timeout = QString::number(timeoutMilliseconds / 1000.0);
    if (timedOut)
        return tr("%1 did not answer within %2 seconds.").arg(host, timeout);
    if (!sslErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError) {
        const QString reason = sslErrors.isEmpty() ? tr("the handshake failed") : sslErrors.first().errorString();
        return tr("The secure connection to %1 was refused: %2. Nothing was fetched from it.").arg(host, reason);
    }
    if (httpStatus == 401 || error == QNetworkReply::AuthenticationRequiredError)
        return tr("%1 asks for a user name and password, or refused the ones given (401).").arg(host);
    if (httpStatus == 403)
        return tr("%1 does not allow access to %2 (403).").arg(host, address.path());
    if (httpStatus == 404)
        return tr("%1 has nothing at %2 (404).").arg(host, address.path());
    // Tested before the 400 range, which would match these too: 503 ends here, while 429 goes on
    // to the next check.
    if (httpStatus >= 500)
        return tr("%1 failed to answer (%2); try again later.").arg(host).arg(httpStatus);
    if (httpStatus >= 400)
        return tr("%1 refused the request (%2).").arg(host).arg(httpStatus);
    // Reached when the status is below 400, including 0 for no HTTP answer.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return tr("%1 refused the connection: is the server running?").arg(host);
    case QNetworkReply::HostNotFoundError:
        return tr("%1 could not be found.").arg(host);
    case QNetworkReply::TimeoutError:
        return tr("%1 did not answer within %2 seconds.").arg(host, timeout);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownNetworkError:
        return tr("The connection to %1 was cut before the whole answer arrived.").arg(host);
    case QNetworkReply::ProtocolUnknownError:
        return tr("Only http and https addresses can be opened, not %1.").arg(address.toDisplayString());
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return tr("%1 sent the request round too many or unsafe redirections.").arg(host);
    default:
        break;
    }
    // toDisplayString leaves any password in the address out of the message.
    return tr("Fetching %1 failed (error %2).").arg(address.toDisplayString()).arg(int(error));
}

QString CatalogFault::Describe(const QNetworkReply* reply, const QList<QSslError>& sslErrors, bool timedOut,
                               int timeoutMilliseconds) {
    // Without an HTTP response the attribute is invalid and toInt gives 0, so the status checks
    // are passed over.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return Describe(reply->error(), status, reply->url(), sslErrors, timedOut, timeoutMilliseconds);
}
