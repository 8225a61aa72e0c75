/*
 * Opens a PDF through Poppler and answers questions about its pages by index. Open settles the
 * document's state before an object exists, so the other methods work on a document that is loaded
 * and unlocked, and each fetches its page afresh and drops it on return.
 */
#include "PopplerPdfPages.h"

#include <QByteArray>
#include <QString>

#include <poppler-qt6.h>

PopplerPdfPages::PopplerPdfPages(std::unique_ptr<Poppler::Document> document) : _document(std::move(document)) {}

// Defined here, where Poppler::Document is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete it.
PopplerPdfPages::~PopplerPdfPages() = default;

PopplerPdfPages* PopplerPdfPages::Open(const std::string& path, const std::string& password, Opening& opening) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromUtf8(path.c_str()));
    if (!document) {
        opening = Opening::Unreadable;
        return nullptr;
    }
    if (document->isLocked()) {
        if (password.empty()) {
            opening = Opening::Locked;
            return nullptr;
        }
        const QByteArray secret(password.data(), static_cast<qsizetype>(password.size()));
        // The one password is tried as owner and as user password; asking isLocked again tells
        // whether either was accepted.
        document->unlock(secret, secret);
        if (document->isLocked()) {
            opening = Opening::WrongPassword;
            return nullptr;
        }
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    opening = Opening::Opened;
    return new PopplerPdfPages(std::move(document));
}

int PopplerPdfPages::Count() const { return _document->numPages(); }

QSizeF PopplerPdfPages::PointSize(int index) const {
    if (index < 0 || index >= _document->numPages())
        return {};
    const std::unique_ptr<Poppler::Page> page = _document->page(index);
    return page ? page->pageSizeF() : QSizeF();
}

QImage PopplerPdfPages::Render(int index, double dpi) const {
    if (index < 0 || index >= _document->numPages())
        return {};
    const std::unique_ptr<Poppler::Page> page = _document->page(index);
    return page ? page->renderToImage(dpi, dpi) : QImage();
}
