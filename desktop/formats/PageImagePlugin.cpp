#include "PageImagePlugin.h"

#include "AvifImageHandler.h"
#include "JxlImageHandler.h"

#include <QtPlugin>

QImageIOPlugin::Capabilities PageImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    if (format == "avif" || format == "jxl")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isReadable())
        return {};
    if (AvifImageHandler::CanRead(device) || JxlImageHandler::CanRead(device))
        return CanRead;
    return {};
}

QImageIOHandler* PageImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    QImageIOHandler* handler = nullptr;
    QByteArray name;
    if (format == "avif" || (format.isEmpty() && AvifImageHandler::CanRead(device))) {
        handler = new AvifImageHandler();
        name = "avif";
    } else if (format == "jxl" || (format.isEmpty() && JxlImageHandler::CanRead(device))) {
        handler = new JxlImageHandler();
        name = "jxl";
    }
    if (handler) {
        handler->setDevice(device);
        handler->setFormat(name);
    }
    return handler;
}

// Every program and test linking the desktop layer gets the formats.
Q_IMPORT_PLUGIN(PageImagePlugin)
