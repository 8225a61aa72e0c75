#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every modal question the program asks goes through here, so tests can answer
// them without a dialog ever blocking a run.
class UserDialogs {
public:
    struct MessageRequest {
        QWidget* parent = nullptr;
        QMessageBox::Icon icon = QMessageBox::Critical;
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool toolWindow = false;
    };
    struct FileRequest {
        QWidget* parent = nullptr;
        QString caption;
        QString directory;
        QString filter;
    };
    struct TextRequest {
        QWidget* parent = nullptr;
        QString title;
        QString label;
        QString preset;
        bool toolWindow = false;
        bool password = false; // hide what is typed
    };
    struct IntegerRequest {
        QWidget* parent = nullptr;
        QString title;
        QString label;
        int value = 0;
        int minimum = 0;
        int maximum = 0;
    };

    // Each handler replaces the real dialog when set. The file handlers return an
    // empty text or list for "cancelled"; the text, colour and number handlers return false.
    struct Handlers {
        std::function<QMessageBox::StandardButton(const MessageRequest&)> message;
        std::function<QString(const FileRequest&)> openFile;
        std::function<QStringList(const FileRequest&)> openFiles;
        std::function<QString(const FileRequest&)> saveFile;
        std::function<QString(const FileRequest&)> existingDirectory;
        std::function<bool(const TextRequest&, QString* text)> text;
        std::function<bool(const QColor& initial, QColor* chosen)> color;
        std::function<bool(const IntegerRequest&, int* value)> integer;
    };

    UserDialogs() = delete;

    static void SetHandlers(const Handlers& handlers);
    static Handlers CurrentHandlers();

    static QMessageBox::StandardButton ShowMessage(const MessageRequest& request);
    static QString GetOpenFileName(const FileRequest& request);
    // Existing files, as many as the user picked.
    static QStringList GetOpenFileNames(const FileRequest& request);
    static QString GetSaveFileName(const FileRequest& request);
    static QString GetExistingDirectory(const FileRequest& request);
    static bool GetText(const TextRequest& request, QString* text);
    static bool GetColor(const QColor& initial, QColor* chosen);
    // A number within the request's range; false when cancelled.
    static bool GetInteger(const IntegerRequest& request, int* value);
};
