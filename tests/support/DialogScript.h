#pragma once

#include "common/UserDialogs.h"

#include <deque>
#include <vector>

// Answers the program's dialogs in a test and records what was asked.
// Installed for the lifetime of the object; a question with no answer queued
// fails the test instead of blocking it.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void AnswerMessage(QMessageBox::StandardButton button) { _messageAnswers.push_back(button); }
    // The Open dialog that takes several files answers with a queued list, or else
    // with the next single answer.
    void AnswerOpenFile(const QString& path) { _openFileAnswers.push_back(path); }
    void AnswerOpenFiles(const QStringList& paths) { _openFilesAnswers.push_back(paths); }
    void AnswerSaveFile(const QString& path) { _saveFileAnswers.push_back(path); }
    void AnswerDirectory(const QString& path) { _directoryAnswers.push_back(path); }
    // accepted = false answers the prompt as cancelled.
    void AnswerText(bool accepted, const QString& text = QString()) { _textAnswers.push_back({accepted, text}); }
    void AnswerColor(bool accepted, const QColor& color = QColor()) { _colorAnswers.push_back({accepted, color}); }
    void AnswerInteger(bool accepted, int value = 0) { _integerAnswers.push_back({accepted, value}); }

    const std::vector<UserDialogs::MessageRequest>& Messages() const { return _messages; }
    const std::vector<UserDialogs::FileRequest>& FileRequests() const { return _fileRequests; }
    const std::vector<UserDialogs::TextRequest>& TextRequests() const { return _textRequests; }
    int ColorRequests() const { return _colorRequests; }
    const std::vector<UserDialogs::IntegerRequest>& IntegerRequests() const { return _integerRequests; }

private:
    UserDialogs::Handlers _previous;
    std::deque<QMessageBox::StandardButton> _messageAnswers;
    std::deque<QString> _openFileAnswers;
    std::deque<QStringList> _openFilesAnswers;
    std::deque<QString> _saveFileAnswers;
    std::deque<QString> _directoryAnswers;
    std::deque<std::pair<bool, QString>> _textAnswers;
    std::deque<std::pair<bool, QColor>> _colorAnswers;
    std::deque<std::pair<bool, int>> _integerAnswers;
    std::vector<UserDialogs::MessageRequest> _messages;
    std::vector<UserDialogs::FileRequest> _fileRequests;
    std::vector<UserDialogs::TextRequest> _textRequests;
    std::vector<UserDialogs::IntegerRequest> _integerRequests;
    int _colorRequests = 0;
};

// Handlers that fail the running test on any dialog; installed for every desktop test.
UserDialogs::Handlers FailingDialogHandlers();
