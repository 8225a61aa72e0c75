/*
 * Turns the library's English failure texts into the user's language. Translate cuts a message
 * into sentences, passes each to TranslateSentence and joins the results again. A sentence is
 * tried first against the damaged-feed pattern, then against the table of patterns with variable
 * parts, and last as a fixed text looked up whole. The English wording is thus the key throughout:
 * a sentence reworded in the library without the same change here stays in English. The compiled
 * patterns are built on first use and shared by later calls.
 */
#include "common/LibraryMessages.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace {

// Every failure of the library that can reach a message box or a page.
[[maybe_unused]] const char* const knownMessages[] = {
    QT_TRANSLATE_NOOP("LibraryMessages", "The file no longer exists."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file is empty."),
    QT_TRANSLATE_NOOP("LibraryMessages", "This is not a comic archive."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Permission denied."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be opened."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be loaded."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be read."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive could not be read."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive is corrupted."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The archive needs more memory than a page may use."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The page is larger than a page may be."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The page does not exist."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file is not loaded or contains no images."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file extension was not recognized as a valid format."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file path cannot be empty."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Could not move to next file."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Wrong password."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The library already exists."),
    QT_TRANSLATE_NOOP("LibraryMessages", "The file could not be opened for write."),
    QT_TRANSLATE_NOOP("LibraryMessages", "A catalog needs a name."),
    QT_TRANSLATE_NOOP("LibraryMessages", "A catalog's address starts with http:// or https://."),
    QT_TRANSLATE_NOOP("LibraryMessages", "Give the user name and password when asked, not in the address: the address "
                                         "is saved as it is."),
};

// Failures that carry a name, a folder or a count: the library's English wording as a
// pattern, and the text to translate with the captured parts as %1, %2. A count is
// always the first capture and picks the plural form.
struct Worded {
    // Regular expression for the whole sentence; it is anchored when compiled, so it needs no ^ or
    // $ of its own.
    const char* pattern;
    // Source text for the translator, with as many place markers as the pattern has captures, or
    // %n alone when counted.
    const char* text;
    // Set when the first capture is a number to hand to translate() as n, which fills %n and
    // selects the plural form.
    bool counted = false;
};

// The first match wins, so a narrow pattern must stand before a wider one. "The comic could not be
// saved into X: too many files of that name." also fits the general "saved into (.*): (.*)" entry;
// placed after it, the reason would stay in English as %2.
const std::vector<Worded>& WordedMessages() {
    static const std::vector<Worded> worded = {
        {R"re(There is already a catalog named "(.*)"\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "There is already a catalog named \"%1\".")},
        {R"re(This catalog is already added as "(.*)"\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "This catalog is already added as \"%1\".")},
        {R"re(The download was removed from (.*) while it arrived\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The download was removed from %1 while it arrived.")},
        {R"re(The server announced a (.*) but sent (.*)\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The server announced a %1 but sent %2.")},
        {R"re(The download could not be stored in (.*): (.*)\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The download could not be stored in %1: %2.")},
        {R"re(The comic could not be copied into (.*): (.*)\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The comic could not be copied into %1: %2.")},
        {R"re(The comic could not be saved into (.*): too many files of that name\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The comic could not be saved into %1: too many files of that name.")},
        {R"re(The comic could not be saved into (.*): (.*)\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The comic could not be saved into %1: %2.")},
        {R"re(The catalog feed is damaged \((.*)\); nothing in it can be shown\.)re",
         QT_TRANSLATE_NOOP("LibraryMessages", "The catalog feed is damaged (%1); nothing in it can be shown.")},
        {R"re((\d+) entr(?:y|ies) (?:was|were) left out: no link to open\.)re",
         QT_TRANSLATE_N_NOOP("LibraryMessages", "%n entries were left out: no link to open."), true},
        {R"re((\d+) entr(?:y has|ies have) no title\.)re",
         QT_TRANSLATE_N_NOOP("LibraryMessages", "%n entries have no title."), true},
    };
    return worded;
}

// The damaged-feed sentence names the damage and a count.
const char* const damagedAndShown =
    QT_TRANSLATE_N_NOOP("LibraryMessages", "The catalog feed is damaged (%1); showing the %n entries before the damage.");

// Without a translation the library's own sentence stays, with its singular forms.
bool Translated(const char* text) {
    // translate() hands back its source text when no translator has an entry, so an equal result
    // is read as "not translated".
    return QCoreApplication::translate("LibraryMessages", text) != QLatin1String(text);
}

// Takes exactly one sentence, without the blank that followed it. A sentence that fits no pattern
// and has no translation comes back unchanged.
QString TranslateSentence(const QString& sentence) {
    // Kept out of the table because its count is the second capture, while counted entries there
    // take theirs from the first.
    static const QRegularExpression damaged(
        QStringLiteral(R"re(^The catalog feed is damaged \((.*)\); showing the (\d+) entr(?:y|ies) before the damage\.$)re"));
    if (const auto match = damaged.match(sentence); match.hasMatch()) {
        // Tested before any substitution: "showing the 1 entry before the damage" would otherwise
        // be rebuilt from the source text as "the 1 entries".
        if (!Translated(damagedAndShown))
            return sentence;
        // %n is replaced inside translate(), before arg() puts in the damage text, so a "%n"
        // within that text is left as it is.
        return QCoreApplication::translate("LibraryMessages", damagedAndShown, nullptr, match.captured(2).toInt())
            .arg(match.captured(1));
    }
    // Compiled once; QRegularExpression is safe to match from several threads.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> compiled;
        // Compiled in table order: the loop below pairs patterns[i] with WordedMessages()[i], so
        // nothing may be skipped or sorted here. Anchoring makes a pattern fit the whole sentence
        // and not just a part of it.
        for (const Worded& worded : WordedMessages())
            compiled.emplace_back(QRegularExpression::anchoredPattern(QString::fromUtf8(worded.pattern)));
        return compiled;
    }();
    for (size_t i = 0; i < patterns.size(); ++i) {
        const Worded& worded = WordedMessages()[i];
        const QRegularExpression& pattern = patterns[i];
        const auto match = pattern.match(sentence);
        if (!match.hasMatch())
            continue;
        // Returns at once and tries no later entry, so a wider pattern cannot claim a sentence
        // that was already recognized.
        if (!Translated(worded.text))
            return sentence;
        // "3 entries have no title." captures "3"; translate() gets n = 3, picks the plural form
        // for it and writes the number in place of %n.
        if (worded.counted)
            return QCoreApplication::translate("LibraryMessages", worded.text, nullptr, match.captured(1).toInt());
        const QString text = QCoreApplication::translate("LibraryMessages", worded.text);
        // One call for both parts, so a name holding "%2" is never substituted into.
        return pattern.captureCount() == 1 ? text.arg(match.captured(1)) : text.arg(match.captured(1), match.captured(2));
    }
    // Fixed sentences end here, with their own text as the lookup key. The temporary from toUtf8()
    // lives until the call returns, so the pointer stays valid.
    return QCoreApplication::translate("LibraryMessages", sentence.toUtf8().constData());
}

} // namespace

QString LibraryMessages::Translate(const char* message) {
    const QString text = QString::fromUtf8(message);
    // A feed's problems come as several sentences in one message.
    static const QRegularExpression sentenceEnd(QStringLiteral(R"re((?<=\.) (?=\d|The ))re"));
    // Only the blank itself is consumed, as the full stop before it and the digit or "The " after
    // it are looked at but not taken. "The archive is corrupted. 2 entries have no title." gives
    // two sentences, each with its full stop, which the patterns require.
    QStringList sentences = text.split(sentenceEnd);
    for (QString& sentence : sentences)
        sentence = TranslateSentence(sentence);
    // Puts back the single blank that each split removed.
    return sentences.join(QLatin1Char(' '));
}
