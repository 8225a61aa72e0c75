#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// User names and passwords of catalogs, kept in the desktop's secret store and never
// in the settings file: without a secret store they are not kept at all. Each call
// returns at once; the store answers with Stored, Loaded or Failed.
class CatalogCredentials : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void Store(const QUrl& catalog, const QString& user, const QString& password);
    void Load(const QUrl& catalog);
    void Forget(const QUrl& catalog);

    // One entry per server and path: the scheme, host, port and path of the catalog,
    // without any user name, query or fragment in its address.
    static QString Key(const QUrl& catalog);

    static constexpr const char* Service = "Tessarine catalogs";

signals:
    void Stored(const QUrl& catalog);
    void Loaded(const QUrl& catalog, const QString& user, const QString& password);
    void Failed(const QUrl& catalog, const QString& message);
};
