/*
 * Replaces the program's dialog handlers during tests, so that no real dialog opens. The scripted
 * set records each request, takes the next answer from the queue for that kind of dialog, and
 * reports a test failure when the queue is empty. Answers must therefore be queued before the code
 * under test asks, in the order of its questions. The second set has no queues and reports a
 * failure for whatever is asked. Both still return a usable answer, so the calling code runs on
 * after the failure.
 */
#include "DialogScript.h"

#include <gtest/gtest.h>

namespace {
// Leaves *value alone when the queue is empty, so the value a caller sets beforehand serves as the
// fallback answer.
template <typename T>
bool TakeFront(std::deque<T>& queue, T* value) {
    if (queue.empty())
        return false;
    *value = queue.front();
    queue.pop_front();
    return true;
}
} // namespace

// The handlers in force are saved before the new ones are installed. The new ones capture `this`,
// so they must not be called once the object is gone.
DialogScript::DialogScript() : _previous(UserDialogs::CurrentHandlers()) {
    UserDialogs::Handlers handlers;
    handlers.message = [this](const UserDialogs::MessageRequest& request) {
        _messages.push_back(request);
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        // The queue is tried before the single-OK shortcut, so a plain notice also uses up a
        // queued answer, even one meant for a later question.
        if (TakeFront(_messageAnswers, &answer))
            return answer;
        // A box with a single OK button needs no scripted answer.
        if (request.buttons == QMessageBox::Ok)
            return QMessageBox::Ok;
        ADD_FAILURE() << "unanswered question: " << request.title.toStdString() << " / "
                      << request.text.toStdString();
        return QMessageBox::No;
    };
    // Builds a handler for one queue. The queue is captured by reference to the member, so answers
    // added after construction are still seen.
    auto fileHandler = [this](std::deque<QString>& answers, const char* kind) {
        return [this, &answers, kind](const UserDialogs::FileRequest& request) {
            _fileRequests.push_back(request);
            QString answer;
            if (!TakeFront(answers, &answer))
                ADD_FAILURE() << "unanswered " << kind << " dialog: " << request.caption.toStdString();
            return answer;
        };
    };
    handlers.openFile = fileHandler(_openFileAnswers, "open-file");
    // Holds its own copy of the single-file handler for use when no list is queued.
    handlers.openFiles = [this, single = handlers.openFile](const UserDialogs::FileRequest& request) {
        QStringList answer;
        if (!TakeFront(_openFilesAnswers, &answer)) {
            // The single-file handler records the request itself and reports a missing answer, so
            // recording it here as well would count the dialog twice.
            const QString path = single(request);
            // An empty path means no choice and becomes an empty list, not a list holding one
            // empty string.
            return path.isEmpty() ? QStringList() : QStringList{path};
        }
        _fileRequests.push_back(request);
        return answer;
    };
    handlers.saveFile = fileHandler(_saveFileAnswers, "save-file");
    handlers.existingDirectory = fileHandler(_directoryAnswers, "folder");
    handlers.text = [this](const UserDialogs::TextRequest& request, QString* text) {
        _textRequests.push_back(request);
        // An unanswered prompt behaves as a cancelled one, because this default stays in place.
        std::pair<bool, QString> answer{false, QString()};
        if (!TakeFront(_textAnswers, &answer))
            ADD_FAILURE() << "unanswered text prompt: " << request.title.toStdString();
        // The caller's variable changes only on acceptance, so a cancelled prompt leaves its
        // earlier text intact.
        if (answer.first && text)
            *text = answer.second;
        return answer.first;
    };
    handlers.color = [this](const QColor&, QColor* chosen) {
        ++_colorRequests;
        std::pair<bool, QColor> answer{false, QColor()};
        if (!TakeFront(_colorAnswers, &answer))
            ADD_FAILURE() << "unanswered colour dialog";
        if (answer.first && chosen)
            *chosen = answer.second;
        return answer.first;
    };
    handlers.integer = [this](const UserDialogs::IntegerRequest& request, int* value) {
        _integerRequests.push_back(request);
        std::pair<bool, int> answer{false, 0};
        if (!TakeFront(_integerAnswers, &answer))
            ADD_FAILURE() << "unanswered number prompt: " << request.title.toStdString();
        if (answer.first && value)
            *value = answer.second;
        return answer.first;
    };
    UserDialogs::SetHandlers(handlers);
}

// Scripts may be nested if they end in reverse order, since each puts back the set it found.
DialogScript::~DialogScript() { UserDialogs::SetHandlers(_previous); }

// Only builds the set; the caller installs it. The handlers refer to no outside object, so they
// can stay installed for any length of time.
UserDialogs::Handlers FailingDialogHandlers() {
    UserDialogs::Handlers handlers;
    handlers.message = [](const UserDialogs::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.title.toStdString() << " / "
                      << request.text.toStdString();
        // Prefers the box's own default button and falls back to OK when none was named.
        return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
    };
    auto unexpectedFile = [](const UserDialogs::FileRequest& request) {
        ADD_FAILURE() << "unexpected file dialog: " << request.caption.toStdString();
        return QString();
    };
    handlers.openFile = unexpectedFile;
    // Reuses the single-file handler for its failure report and drops the result, because this
    // handler must return a list.
    handlers.openFiles = [unexpectedFile](const UserDialogs::FileRequest& request) {
        unexpectedFile(request);
        return QStringList();
    };
    handlers.saveFile = unexpectedFile;
    handlers.existingDirectory = unexpectedFile;
    handlers.text = [](const UserDialogs::TextRequest& request, QString*) {
        ADD_FAILURE() << "unexpected text prompt: " << request.title.toStdString();
        return false;
    };
    handlers.color = [](const QColor&, QColor*) {
        ADD_FAILURE() << "unexpected colour dialog";
        return false;
    };
    handlers.integer = [](const UserDialogs::IntegerRequest& request, int*) {
        ADD_FAILURE() << "unexpected number prompt: " << request.title.toStdString();
        return false;
    };
    return handlers;
}
