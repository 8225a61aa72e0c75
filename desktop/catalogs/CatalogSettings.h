#pragma once

#include "CatalogList.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <vector>

// The catalogs in the settings file, beside the libraries. Each call reads or writes
// the file: run them on a worker, never on the interface thread. A change is made to
// the list as the file holds it now, under the lock every save of that file takes,
// so what other windows saved meanwhile is kept.
class CatalogSettings {
    Q_DECLARE_TR_FUNCTIONS(CatalogSettings)

public:
    CatalogSettings() = delete;

    // Empty when the file is missing or unreadable.
    static std::vector<Velloran::CatalogSource> Load();
    // Applies `change` (which returns an empty text or why it refused) and saves; the
    // list after it in `result`. Returns the refusal or the failure, empty on success.
    static QString Change(const std::function<std::string(std::vector<Velloran::CatalogSource>&)>& change,
                          std::vector<Velloran::CatalogSource>* result);
};
