#pragma once

#include <QIconEnginePlugin>

// Makes every icon given as a ".png" file a ResourceIconEngine: the forms' icons, the
// commands' and the style's own.
class ResourceIconPlugin : public QIconEnginePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QIconEngineFactoryInterface" FILE "ResourceIconPlugin.json")

public:
    QIconEngine* create(const QString& fileName) override;
};
