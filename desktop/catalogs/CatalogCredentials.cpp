/*
 * Writes, reads and deletes a catalog's user name and password through QtKeychain jobs. MakeJob
 * gives each job the same service name, a key derived from the address and no insecure fallback.
 * Store and Load then turn the job's finished signal into Stored, Loaded or Failed, with Problem
 * choosing the wording of a failure.
 */
#include "CatalogCredentials.h"

#include <qt6keychain/keychain.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

template <typename Job>
Job* MakeJob(QObject* parent, const QUrl& catalog) {
    auto* job = new Job(QString::fromLatin1(CatalogCredentials::Service), parent);
    // The job deletes itself after it has finished, so callers neither keep nor delete it.
    job->setAutoDelete(true);
    // Never the plain-text file the library could fall back to.
    job->setInsecureFallback(false);
    job->setKey(CatalogCredentials::Key(catalog));
    return job;
}

QString Problem(const QKeychain::Job* job, const QUrl& catalog) {
    if (job->error() == QKeychain::EntryNotFound)
        return CatalogCredentials::tr("No user name and password are stored for %1.").arg(catalog.host());
    if (job->error() == QKeychain::NoBackendAvailable || job->error() == QKeychain::NotImplemented)
        return CatalogCredentials::tr("The desktop has no secret store to keep the password of %1 in; it will be asked for "
                              "each time.").arg(catalog.host());
    return CatalogCredentials::tr("The secret store did not answer for %1: %2").arg(catalog.host(), job->errorString());
}

} // namespace

QString CatalogCredentials::Key(const QUrl& catalog) {
    // The path is kept as written, so two addresses that differ only by a trailing slash have
    // separate entries.
    return catalog.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void CatalogCredentials::Store(const QUrl& catalog, const QString& user, const QString& password) {
    auto* job = MakeJob<QKeychain::WritePasswordJob>(this, catalog);
    // Both values go into one secret as JSON, so they are replaced together and may contain any
    // punctuation.
    job->setTextData(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"user", user}, {"password", password}}).toJson(QJsonDocument::Compact)));
    connect(job, &QKeychain::Job::finished, this, [this, catalog](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError)
            emit Stored(catalog);
        else
            emit Failed(catalog, Problem(finished, catalog));
    });
    job->start();
}

void CatalogCredentials::Load(const QUrl& catalog) {
    auto* job = MakeJob<QKeychain::ReadPasswordJob>(this, catalog);
    connect(job, &QKeychain::Job::finished, this, [this, catalog](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError) {
            emit Failed(catalog, Problem(finished, catalog));
            return;
        }
        // The cast holds because the finished job is the one created above. Text that is not a
        // JSON object gives an empty object, and Loaded then carries two empty strings.
        const QJsonObject stored =
            QJsonDocument::fromJson(static_cast<QKeychain::ReadPasswordJob*>(finished)->textData().toUtf8()).object();
        emit Loaded(catalog, stored.value("user").toString(), stored.value("password").toString());
    });
    job->start();
}

void CatalogCredentials::Forget(const QUrl& catalog) {
    auto* job = MakeJob<QKeychain::DeletePasswordJob>(this, catalog);
    job->start();
}
