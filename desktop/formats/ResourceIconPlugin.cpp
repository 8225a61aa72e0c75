#include "ResourceIconPlugin.h"

#include "ResourceIconEngine.h"

#include <QtPlugin>

QIconEngine* ResourceIconPlugin::create(const QString& fileName) {
    auto* engine = new ResourceIconEngine;
    if (!fileName.isEmpty())
        engine->addFile(fileName, QSize(), QIcon::Normal, QIcon::Off);
    return engine;
}

// Linked into every program and test with the formats, as the page plugin is.
Q_IMPORT_PLUGIN(ResourceIconPlugin)
