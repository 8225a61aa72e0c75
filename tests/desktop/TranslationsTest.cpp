// The program in the user's language: German menus for a German user, and a German
// translation whose messages keep every placeholder of their English source.
#include "common/LibraryMessages.h"
#include "common/ProgramTranslations.h"
#include "window/ComicDockWidget.h"
#include "window/ComicSelectionTabWidget.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// The toolkit reads the user's language once, when first asked, so a German user is
// set up before main.
const bool germanUser = [] {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANGUAGE", "de", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    return true;
}();

TEST(Translations, AGermanUserGetsAGermanWindow) {
    ASSERT_TRUE(germanUser);
    ASSERT_TRUE(ProgramTranslations::Install(*QCoreApplication::instance()));
    MainWindow window;
    const auto text = [&window](const char* action) { return window.findChild<QAction*>(action)->text().toStdString(); };
    EXPECT_EQ(text("action_Open"), "&Öffnen");
    EXPECT_EQ(text("action_Close"), "&Beenden");
    EXPECT_EQ(text("action_Home"), "&Start");
    EXPECT_EQ(window.findChild<ComicSelectionTabWidget*>("tabWidget")->tabText(0).toStdString(), "Start");
    EXPECT_EQ(window.findChild<ComicDockWidget*>()->windowTitle().toStdString(), "Bibliotheken");
    // Messages written in code, not only those of the forms.
    EXPECT_EQ(QCoreApplication::translate("LibraryMessages", "The file is empty.").toStdString(), "Die Datei ist leer.");
    // The toolkit's own buttons follow where its translation is installed.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm")) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Abbrechen");
    }
}

// Failures the library words with a name, a folder or a count in them.
TEST(Translations, LibraryFailuresWithNamesAndCountsAreGerman) {
    ASSERT_TRUE(ProgramTranslations::Install(*QCoreApplication::instance()));
    const struct {
        const char* english;
        const char* german;
    } cases[] = {
        {"There is already a catalog named \"Home %2\".", "Es gibt bereits einen Katalog namens „Home %2“."},
        {"The comic could not be saved into /srv/comics: too many files of that name.",
         "Der Comic konnte nicht in /srv/comics gespeichert werden: zu viele Dateien dieses Namens."},
        {"The catalog feed is damaged (bad XML); showing the 1 entry before the damage. 3 entries have no title.",
         "Der Katalog-Feed ist beschädigt (bad XML); gezeigt wird der 1 Eintrag vor dem Schaden. "
         "3 Einträge haben keinen Titel."},
        {"The file is empty.", "Die Datei ist leer."},
        {"Something the library never says.", "Something the library never says."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryMessages::Translate(c.english).toStdString(), c.german) << c.english;
}

std::set<QString> Placeholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%L?[0-9n]"));
    std::set<QString> found;
    for (const auto& match : placeholder.globalMatch(text))
        found.insert(match.captured());
    return found;
}

// A translation that lost a %1 shows the wrong text or none; one still unfinished is only
// counted here, since new texts arrive before their translation.
TEST(Translations, GermanMessagesKeepThePlaceholdersOfTheirSource) {
    QFile file(QStringLiteral(TESSARINE_SOURCE_DIR "/translations/tessarine_de.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString source;
    int messages = 0;
    int unfinished = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const bool done = xml.attributes().value("type").isEmpty();
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (!done) {
                ++unfinished;
                continue;
            }
            EXPECT_FALSE(text.isEmpty()) << source.toStdString();
            EXPECT_EQ(Placeholders(text), Placeholders(source)) << source.toStdString() << " -> " << text.toStdString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(messages, 100);
    if (unfinished > 0)
        std::printf("tessarine_de.ts: %d of %d messages still to translate\n", unfinished, messages);
}

} // namespace
