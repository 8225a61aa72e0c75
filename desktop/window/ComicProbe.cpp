#include "window/ComicProbe.h"

#include "ComicFile.h"
#include "ComicInfo.h"
#include "EncryptedComicException.h"
#include "FileFormatMinizipException.h"
#include "VByteArray.h"
#include "VException.h"
#include "window/ComicPasswordPrompt.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>

bool ComicProbe::Probe(QWidget* parent, const std::string& path, Velloran::ComicInfo& info, QString& failure) {
    using Velloran::ComicFile;
    try {
        const bool unlocked = ComicPasswordPrompt::Unlock(parent, path, [&] {
            const std::unique_ptr<ComicFile> comic = ComicFile::OpenComicFile(path.c_str());
            // Entries, not headers, may be what is locked: one page read tells, unless the
            // listing already says no entry is (that read would cost a page on this thread).
            Velloran::VByteArray bytes;
            if (comic->NumberOfPages() > 0 && comic->MayHoldLockedEntries()) {
                try {
                    comic->GetTitleImage(bytes);
                } catch (const Velloran::EncryptedComicException&) {
                    throw;
                } catch (const Velloran::VException&) {
                    // A damaged page is the page view's to show.
                } catch (const Velloran::FileFormatMinizipException&) {
                }
            }
            try {
                if (comic->GetComicInformation(bytes) &&
                    !Velloran::ComicInfo::Parse(std::string(bytes.ConstData(), bytes.Size()), info))
                    qWarning() << "Ignoring the malformed ComicInfo.xml of" << QString::fromUtf8(path.c_str());
            } catch (const Velloran::EncryptedComicException&) {
                throw;
            } catch (const Velloran::VException& unreadable) {
                qWarning() << "Ignoring the unreadable ComicInfo.xml of" << QString::fromUtf8(path.c_str()) << ":"
                           << unreadable.what();
            } catch (const Velloran::FileFormatMinizipException& unreadable) {
                qWarning() << "Ignoring the unreadable ComicInfo.xml of" << QString::fromUtf8(path.c_str()) << ":"
                           << unreadable.what();
            }
        });
        if (!unlocked)
            failure = QCoreApplication::translate("Orvandel", "The comic was not opened without its password.");
        return unlocked;
    } catch (const std::exception& e) {
        failure = QCoreApplication::translate("Orvandel", e.what());
    } catch (const Velloran::FileFormatMinizipException& e) {
        // The ZIP reader's own exception is not a std::exception.
        failure = QCoreApplication::translate("Orvandel", e.what());
    }
    return false;
}
