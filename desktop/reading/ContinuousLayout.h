#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSize>

class ContinuousView;
class DocumentBandProvider;
class ReadingSession;

// The continuous view of one comic tab kept in step with its reading session: the
// view gets the session's document through a band provider, learns the pages' sizes
// in the background, and tells the session the page at the window's middle and the
// rows of it above the window's top. A place asked for before the sizes are known is
// taken again as they arrive, until the reader scrolls, so reopening lands on the
// same line.
class ContinuousLayout : public QObject {
    Q_OBJECT

public:
    // The view is made a child of `viewParent`, hidden.
    ContinuousLayout(ReadingSession* session, QWidget* viewParent);
    ~ContinuousLayout() override;

    ContinuousView* View() const { return _view; }
    DocumentBandProvider* Provider() const { return _provider; }

    // Shows the comic from `offset` rows down `page` (once the comic is open).
    void Show(int page, qint64 offset);
    void Hide();
    bool Shown() const { return _shown; }

    // Moves asked for by the reader through the window's commands.
    void NextPage();
    void PreviousPage();
    void GoToPage(int page);

    // Reads the sizes of the first pages and answers by StripGuessed.
    void GuessStrip();
    // Uniform side margins cut from every page.
    void SetCropSides(bool on);

    // Three pages under one another, for the layout's button and action.
    static QIcon Icon();
    // Most pages at least three times taller than wide.
    static bool LooksLikeStrip(const QList<QSize>& sizes);

signals:
    void PlaceChanged(int page, qint64 offset);
    void StripGuessed(bool strip);

private:
    void Opened(bool success);
    void SizesFound(int first, const QList<QSize>& sizes);
    void Moved(int page, qint64 offset);
    void ApplyPlace();
    void StartScan();

    ReadingSession* _session;
    DocumentBandProvider* _provider;
    ContinuousView* _view;
    bool _open = false;
    bool _shown = false;
    bool _scanned = false;
    bool _guessing = false;
    QList<QSize> _guessSizes;
    int _guessCount = 0;
    // The place to come back to while sizes still arrive; page -1 once the reader moved.
    int _placePage = -1;
    qint64 _placeOffset = 0;
    bool _placing = false;
};
