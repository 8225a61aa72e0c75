#pragma once

#include <QImageIOPlugin>

// Adds AVIF and JPEG XL to every QImageReader of the program (page view, page
// browser, previews), linked in statically so no plugin folder is needed; the decoders
// behind it come from the codec module, loaded when the first such page is read.
class PageImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "PageImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
