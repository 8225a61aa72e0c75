#include "PageImagePlugin.h"

#include "CodecModule.h"
#include "CodecTable.h"
#include "PageImageSignature.h"

#include <QtPlugin>

QImageIOPlugin::Capabilities PageImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    if (format == "avif" || format == "jxl")
        return CanRead;
    if (!format.isEmpty() || !device || !device->isReadable())
        return {};
    if (PageImageSignature::IsAvif(device) || PageImageSignature::IsJxl(device))
        return CanRead;
    return {};
}

// The decoders are loaded only here, when a page of their kind is read.
QImageIOHandler* PageImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    const bool avif = format == "avif" || (format.isEmpty() && PageImageSignature::IsAvif(device));
    const bool jxl = !avif && (format == "jxl" || (format.isEmpty() && PageImageSignature::IsJxl(device)));
    const CodecTable* codecs = avif || jxl ? CodecModule::Table() : nullptr;
    if (!codecs)
        return nullptr;
    QImageIOHandler* handler = avif ? codecs->makeAvifHandler() : codecs->makeJxlHandler();
    handler->setDevice(device);
    handler->setFormat(avif ? "avif" : "jxl");
    return handler;
}

// Every program and test linking the desktop layer gets the formats.
Q_IMPORT_PLUGIN(PageImagePlugin)
