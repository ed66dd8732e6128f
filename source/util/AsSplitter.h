#pragma once
// A splitter bar between a control and its neighbour: dragging resizes the neighbour (not below MinSize; with
// AutoSnap a drag to MinSize or less collapses it), and a click on the handle in the middle of the bar collapses
// the neighbour to nothing or restores its former size.
//
// The bar resizes its target (the neighbour before it for alLeft/alTop, after it for alRight/alBottom). A target
// that sits in a layout gets a fixed width (left/right) or height (top/bottom); a target placed by hand gets new
// geometry, the bar moves along with it, and the neighbour on the far side of the bar keeps its far edge while its
// near edge follows the bar (so the two neighbours always meet the bar).
//
// Docks: a sibling marked as a toolbar dock (the property kDockProperty set to true) is not resized itself: the
// neighbour is the one dockable panel inside it (a child QDockWidget or a child marked kDockablePanelProperty);
// a dock holding no such panel or more than one gives no neighbour, and the bar then does nothing.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QRubberBand;

namespace senvara::util {

class TAsSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kDockProperty = "asSplitterDock";
    static constexpr const char *kDockablePanelProperty = "asSplitterDockablePanel";

    enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
    enum THandleAlign { haLeft, haCenter, haRight };
    enum TPaintStyle { psBorder = 1, psGrips = 2, psArrow = 4 };
    enum TArrow { arLeft = 0, arRight = 1, arUp = 2, arDown = 3 };

    explicit TAsSplitter(QWidget *parent = nullptr);

    TAlign Align() const { return m_align; }
    // alNone and alClient are refused with a message box.
    void SetAlign(TAlign align);
    // Thickness of the bar (width of a left/right bar, height of a top/bottom one); 6 or less is ignored.
    int Thickness() const { return m_thickness; }
    void SetThickness(int pixels);
    int MinSize = 30;
    bool AutoSnap = true;
    int HandleSize = 100;
    THandleAlign HandleAlign = haCenter;
    int HandlePaint = psBorder | psGrips | psArrow;
    QColor HandleColor; // invalid: the button face colour
    QColor Color;       // invalid: the window colour
    Qt::CursorShape HandleCursor = Qt::PointingHandCursor;

    bool Opened() const { return m_lastSize == -1 || m_newSize > 0; }
    void SetOpened(bool opened);

    // The neighbours, found from the geometry of the siblings (or set by the form).
    void FindNeighbours();
    void SetNeighbours(QWidget *before, QWidget *after);
    QWidget *Target();
    int LastSize() const { return m_lastSize; }
    int RestoreSize() const { return m_restoreSize; }
    int ArrowDirection() const { return m_arrow; }
    QRect HandleRect() const;

    // Collapses or restores the target (a click on the handle).
    void Toggle();
    // Gives the target a size along the bar's axis.
    void ApplySize(int size);

    std::function<void(TAsSplitter *)> OnMoved;
    std::function<void(TAsSplitter *, int &newSize, bool &accept)> OnCanResize;

protected:
    virtual bool CanResize(int &newSize);
    bool DoCanResize(int &newSize);
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    bool vertical() const { return m_align == alLeft || m_align == alRight; } // the bar stands upright
    int initialArrow() const;
    int targetExtent(QWidget *w) const;
    int calcNewSize(const QPoint &globalPos);
    void updateDragLine();
    QWidget *neighbourAt(const QPoint &p) const;
    static QWidget *dockedPanel(QWidget *dock);
    void moveFarNeighbour(QWidget *target);

    TAlign m_align = alLeft;
    int m_thickness = 8;
    QPointer<QWidget> m_before, m_after, m_target;
    bool m_neighboursSet = false;
    QPoint m_downPos;
    bool m_dragging = false;
    int m_newSize = 0;
    int m_maxSize = 0;
    int m_startSize = 0;
    int m_lastSize = -1;
    int m_restoreSize = 0;
    int m_arrow = arLeft;
    QRubberBand *m_line = nullptr;
};

} // namespace senvara::util
