/*
 * Turns a command id into a picture, an image or an icon. CommandPictureOf looks the id up in one
 * table, and Draw paints the result with vector shapes on a 16 x 16 grid, taking the recurring
 * motifs from the helper class Pen. DrawCommandPicture supplies the scaled painter Draw relies on,
 * a fresh one per picture, because Draw leaves the pen, the brush and sometimes the transform
 * changed. CommandIcon prefers an icon of the desktop theme and falls back to the drawing, while
 * CommandPictureStrip uses only the drawings. An id missing from the table becomes None, which
 * draws nothing.
 */
#include "shared/controls/CommandPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
using P = CommandPicture;

// The first row whose id matches wins, so the rows need no sorting, but a second row with the same
// id would never be reached. Ids may share a picture: 33020 and 33002 both give
// ImportFromHotSource, 33015 and 33712 both give Lock. In the spill, matte and detail pairs the
// higher id is the More command, for instance 35338 for MoreSpill and 35337 for LessSpill.
const std::pair<UINT, CommandPicture> kCommands[] = {
    {57600, P::NewFile},
    {57601, P::OpenFile},
    {57603, P::SaveFile},
    {32811, P::Delete},
    {33001, P::ImportFromDisk},
    {33020, P::ImportFromHotSource},
    {33002, P::ImportFromHotSource},
    {33003, P::EditImage},
    {33004, P::NoTool},
    {33005, P::CropTool},
    {33031, P::HeightTool},
    {33025, P::ChromaKeyTool},
    {33012, P::OneCell},
    {33013, P::GridOfCells},
    {33014, P::CellSize},
    {33015, P::Lock},
    {33709, P::MoveLeft},
    {33708, P::MoveRight},
    {33711, P::SlideLeft},
    {33710, P::SlideRight},
    {33712, P::Lock},
    {33713, P::RemoveMatch},
    {35322, P::ViewUnkeyed},
    {35323, P::ViewMatte},
    {35324, P::ViewKeyed},
    {35325, P::ViewKeyedOnBackground},
    {35326, P::AutoCompute},
    {35327, P::SelectBackgroundColour},
    {35328, P::CleanBackground},
    {35329, P::CleanForeground},
    {35330, P::SpillSponge},
    {35331, P::MatteSponge},
    {35332, P::MakeForegroundTransparent},
    {35333, P::RestoreDetail},
    {35334, P::FineTune},
    {35335, P::SpillReplace},
    {35338, P::MoreSpill},
    {35337, P::LessSpill},
    {35340, P::MoreMatte},
    {35339, P::LessMatte},
    {35342, P::MoreDetail},
    {35341, P::LessDetail},
    {35336, P::ProtectArea},
    {35363, P::GarbageArea},
    {3618, P::ApplyKey},
    {3619, P::ResetKey},
    {33501, P::NewSubFolder},
    {34921, P::NewRootFolder},
    {34003, P::HomeFolder},
    {33504, P::NewFamily},
    {34002, P::ImportText},
    {34004, P::ExportText},
};

const QColor kInk(50, 50, 60);
const QColor kGreen(40, 170, 60);
// Serves both as the ground behind the person in the keying pictures and as the colour of the
// spill drops, so a change here recolours both.
const QColor kScreen(70, 200, 90);
const QColor kRed(210, 40, 40);
const QColor kBlue(40, 100, 210);
const QColor kYellow(240, 200, 60);
const QColor kSkin(235, 190, 150);

// The drawing is done on a 16 x 16 grid scaled to the picture's size.
class Pen
{
public:
    // Keeps only a reference, so the painter must outlive the Pen. Each helper sets the pen and
    // brush it needs and leaves them set; code that draws directly after a helper has to choose
    // its own again.
    explicit Pen(QPainter& painter) : p(painter) {}

    // The outline cuts off the top right corner by 3 units each way, and the two lines drawn last
    // turn the cut into a folded corner. With the default rectangle the cut runs from (10, 1.5) to
    // (13, 4.5) and the fold lines meet at (10, 4.5).
    void Page(QRectF r = QRectF(3, 1.5, 10, 13))
    {
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.right() - 3, r.top());
        path.lineTo(r.right(), r.top() + 3);
        path.lineTo(r.bottomRight());
        path.lineTo(r.bottomLeft());
        path.closeSubpath();
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.drawLine(QPointF(r.right() - 3, r.top()), QPointF(r.right() - 3, r.top() + 3));
        p.drawLine(QPointF(r.right() - 3, r.top() + 3), QPointF(r.right(), r.top() + 3));
    }
    void Folder()
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kYellow);
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
    }
    // The head reaches 1 unit beyond `to`, so a caller has to end the shaft that much short of
    // where the point should be.
    void Arrow(QPointF from, QPointF to, const QColor& colour, double width = 2)
    {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(from, to);
        const QPointF d = to - from;
        // The lower bound keeps the division below defined when both ends coincide; the direction
        // is then zero and the head shrinks to a point.
        const double length = std::max(1e-6, std::hypot(d.x(), d.y()));
        const QPointF u = d / length, n(-u.y(), u.x());
        const double head = 3.5;
        p.setBrush(colour);
        // The head's base lies 3.5 behind `to` and spreads 2.8 to either side along the normal.
        // From (8, 12) to (8, 6.5) the direction is (0, -1), which puts the point at (8, 5.5) and
        // the base corners at (10.8, 10) and (5.2, 10).
        p.drawPolygon(QPolygonF(
            QVector<QPointF>{to + u * 1.0, to - u * head + n * head * 0.8, to - u * head - n * head * 0.8}));
    }
    void Cross(QRectF r, const QColor& colour = kRed, double width = 2.2)
    {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
    // The white disc goes down first to blot out whatever picture lies beneath, so a sign must be
    // drawn after the motif it marks. The flat caps keep both bars exactly 4.4 long.
    void Sign(QPointF centre, bool plus)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, 3.6, 3.6);
        p.setPen(QPen(plus ? kGreen : kRed, 1.8, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(centre - QPointF(2.2, 0), centre + QPointF(2.2, 0));
        if (plus)
            p.drawLine(centre - QPointF(0, 2.2), centre + QPointF(0, 2.2));
    }
    // All measures are fractions of the rectangle, so the figure stretches with it. The curve does
    // not reach its control points at half height: the shoulders peak at 0.25 * 1 + 0.75 * 0.5 =
    // 0.625 of the height, leaving a gap below the head, which ends at 0.28 + 0.2 = 0.48.
    void Person(QRectF r, const QColor& fill)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const double cx = r.center().x();
        p.drawEllipse(QPointF(cx, r.top() + r.height() * 0.28), r.width() * 0.2, r.height() * 0.2);
        QPainterPath body;
        body.moveTo(r.left() + r.width() * 0.12, r.bottom());
        body.cubicTo(r.left() + r.width() * 0.12, r.top() + r.height() * 0.5, r.right() - r.width() * 0.12,
                     r.top() + r.height() * 0.5, r.right() - r.width() * 0.12, r.bottom());
        body.closeSubpath();
        p.drawPath(body);
    }
    // Taking a brush rather than a colour lets a caller pass a gradient as well as a plain colour.
    void Frame(QRectF r, const QBrush& ground)
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(ground);
        p.drawRect(r);
    }
    void Checks(QRectF r)
    {
        p.setPen(Qt::NoPen);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // An even sum of column and row gives white, so the top left square is white and
                // its neighbours are grey. The outline follows after the loop because the squares
                // would otherwise cover its inner half.
                p.setBrush((x + y) % 2 ? QColor(200, 200, 200) : Qt::white);
                p.drawRect(QRectF(r.left() + x * r.width() / 4, r.top() + y * r.height() / 4, r.width() / 4,
                                  r.height() / 4));
            }
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    void Padlock()
    {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this is the upper half of the ellipse. It ends at y 6, the middle of its rectangle,
        // where the two straight lines take over.
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 8));
        p.drawLine(QPointF(11.5, 6), QPointF(11.5, 8));
        p.setPen(QPen(kInk, 1));
        p.setBrush(kYellow);
        // Drawn after the shackle: the body starts at y 7.5 and hides the shackle's ends, which
        // run down to 8.
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(8, 11), 1, 1);
    }
    // Two mirrored curves run from the tip down to a point 1.6 * size below it and back up. A size
    // of 2.4 with the tip at y 1 therefore ends at y 4.84.
    void Drop(QPointF tip, double size, const QColor& colour)
    {
        QPainterPath path;
        path.moveTo(tip);
        path.cubicTo(tip + QPointF(size * 0.9, size * 0.9), tip + QPointF(size * 0.7, size * 1.6),
                     tip + QPointF(0, size * 1.6));
        path.cubicTo(tip + QPointF(-size * 0.7, size * 1.6), tip + QPointF(-size * 0.9, size * 0.9), tip);
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(colour);
        p.drawPath(path);
    }
    // The body stops at x 12.5 and starts at y 5.5, which leaves the upper right corner for the
    // mark that tells one sponge from another.
    void Sponge(const QColor& colour)
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(1.5, 5.5, 11, 7), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(150));
        for (const QPointF& hole : {QPointF(4, 8), QPointF(7.5, 10), QPointF(10, 7.5), QPointF(5, 11)})
            p.drawEllipse(hole, 0.9, 0.9);
    }
    void Magnifier(QPointF centre, double radius)
    {
        // The handle comes before the lens so that the lens covers the joint. It starts almost on
        // the rim, since (0.7, 0.7) is about 0.99 of a radius from the centre.
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7),
                   centre + QPointF(radius * 1.7, radius * 1.7));
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(centre, radius, radius);
    }
    void Wand()
    {
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 13.5), QPointF(10, 6));
        p.setPen(QPen(kYellow.darker(130), 1));
        p.setBrush(kYellow);
        QPolygonF star;
        for (int i = 0; i < 10; ++i)
        {
            // Ten points 36 degrees apart alternate between the outer radius 3.4 and the inner
            // 1.4, which makes five spikes. Subtracting a quarter turn puts the first one on top,
            // because y grows downwards: i = 0 gives (11.5, 1.1).
            const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2;
            const double r = i % 2 ? 1.4 : 3.4;
            star << QPointF(11.5 + r * std::cos(a), 4.5 + r * std::sin(a));
        }
        p.drawPolygon(star);
    }
    void Brush(QPointF tip)
    {
        // The handle starts at the middle of the tuft's upper edge, halfway between the offsets
        // (1.5, -4.5) and (4.5, -1.5), and the tuft is drawn over that end.
        p.setPen(QPen(QColor(140, 90, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(tip + QPointF(3, -3), tip + QPointF(7, -7));
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF(QVector<QPointF>{tip, tip + QPointF(1.5, -4.5), tip + QPointF(4.5, -1.5)}));
    }
    void Dashed(QRectF r, const QColor& colour)
    {
        p.setPen(QPen(colour, 1.4, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    void Cells(int across, int down)
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(180, 210, 240));
        // The pitch divides 13 units, and each cell is 1 unit smaller than its pitch. For two
        // cells across the pitch is 6.5, so they span 1.5 to 7 and 8 to 13.5, and their 1 unit
        // wide outlines just meet at 7.5.
        const double w = 13.0 / across, h = 13.0 / down;
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x)
                p.drawRect(QRectF(1.5 + x * w, 1.5 + y * h, w - 1, h - 1));
    }
    // The Match mode's strip: three pictures side by side along the top, each with the slot of
    // its card under it.
    static double SlotLeft(int slot) { return 0.5 + slot * 5.25; }
    // The slots start at 0.5, 5.75 and 11, so the last picture ends at 15.5, still on the grid.
    // The pictures end at y 6.5, above the cards, which start at 8.
    void PictureStrip()
    {
        for (int slot = 0; slot < 3; ++slot)
            Landscape(QRectF(SlotLeft(slot), 1.5, 4.5, 5));
    }
    // A card (what a picture is matched with) in the slot under a picture.
    void Card(int slot, const QColor& colour)
    {
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(colour);
        p.drawRect(QRectF(SlotLeft(slot), 8, 4.5, 3));
    }
    void EmptyCard(int slot)
    {
        p.setPen(QPen(kInk, 0.8, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(SlotLeft(slot), 8, 4.5, 3));
    }
    // The matches of a run carried one picture to the right: the first slot left without a
    // card; a move carries them from the selected picture, a slide the whole run (with the
    // lines of its motion).
    void ShiftRight(bool slide)
    {
        PictureStrip();
        EmptyCard(0);
        Card(1, kYellow);
        if (slide)
        {
            Card(2, QColor(120, 190, 255));
            p.setPen(QPen(kInk, 0.7));
            // The two short strokes sit in the gap between the first slot, which ends at 5, and
            // the second, which starts at 5.75.
            for (double y : {8.8, 10.2})
                p.drawLine(QPointF(4.6, y), QPointF(5.4, y));
        }
        // The arrow's point lands on x 15 for a slide and on x 10 for a move, so its length also
        // tells the two apart.
        Arrow(QPointF(2, 14), QPointF(slide ? 14 : 9, 14), kBlue, 1.6);
    }
    // The hill scales with the rectangle, apart from a half unit inset that keeps it off the
    // frame's line; the sun's radius is fixed. In the 11 x 9 picture of EditImage the peak lies at
    // (5.9, 5.1).
    void Landscape(QRectF r)
    {
        Frame(r, QColor(170, 210, 250));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(
            QPolygonF(QVector<QPointF>{QPointF(r.left() + 0.5, r.bottom() - 0.5),
                                       QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.4),
                                       QPointF(r.right() - 0.5, r.bottom() - 0.5)}));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), 1.3, 1.3);
    }

    QPainter& p;
};

// Expects a painter already scaled to the grid. Each enumerator has a case and there is no
// default, so a compiler that checks enum switches can point out a new picture that is not drawn
// yet.
void Draw(QPainter& painter, CommandPicture picture)
{
    Pen d(painter);
    // The same painter under a short name: the cases mix Pen's motifs with direct calls, and
    // whatever is drawn later covers what came before.
    QPainter& p = painter;
    switch (picture)
    {
    case P::None:
        break;
    case P::NewFile:
        d.Page();
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(4, 4), 2.5, 2.5);
        break;
    case P::OpenFile:
        d.Folder();
        d.Arrow(QPointF(8, 12), QPointF(8, 6.5), kGreen, 1.6);
        break;
    case P::SaveFile:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(QRectF(4, 9.5, 8, 5));
        break;
    case P::Delete:
        d.Cross(QRectF(3.5, 3.5, 9, 9));
        break;
    case P::ImportFromDisk:
        d.Folder();
        d.Arrow(QPointF(8, 1), QPointF(8, 11), kGreen, 2);
        break;
    case P::ImportFromHotSource:
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(90, 90, 100));
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
        p.drawRect(QRectF(5, 2.5, 5, 2));
        p.setBrush(QColor(160, 200, 255));
        p.drawEllipse(QPointF(8, 9), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(12.5, 6.2), 1, 1);
        break;
    case P::EditImage:
        d.Landscape(QRectF(1.5, 1.5, 11, 9));
        p.setPen(QPen(QColor(200, 120, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 14), QPointF(14, 8));
        p.setPen(QPen(kInk, 1.2));
        p.drawLine(QPointF(6.6, 15), QPointF(8, 14));
        break;
    case P::NoTool:
    {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(
            QPolygonF(QVector<QPointF>{QPointF(4, 1.5), QPointF(4, 13), QPointF(7, 10), QPointF(9.5, 14.5),
                                       QPointF(11, 13.8), QPointF(8.7, 9.5), QPointF(12.5, 9.5)}));
        break;
    }
    case P::CropTool:
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::SquareCap));
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
        break;
    case P::HeightTool:
        d.Person(QRectF(1, 2, 8, 13), QColor(110, 110, 130));
        // Both arrows start in the middle and point outwards, so together they look like one
        // double-headed arrow from y 0.5 to 15.5.
        d.Arrow(QPointF(13, 8), QPointF(13, 1.5), kBlue, 1.2);
        d.Arrow(QPointF(13, 8), QPointF(13, 14.5), kBlue, 1.2);
        break;
    case P::ChromaKeyTool:
        d.Frame(QRectF(1.5, 1.5, 13, 13), kScreen);
        d.Person(QRectF(3.5, 4, 9, 10.5), kSkin.darker(110));
        break;
    case P::OneCell:
        d.Cells(1, 1);
        break;
    case P::GridOfCells:
        d.Cells(2, 2);
        break;
    case P::CellSize:
        d.Frame(QRectF(1.5, 1.5, 13, 13), QColor(180, 210, 240));
        d.Arrow(QPointF(8, 8), QPointF(3, 3), kInk, 1.2);
        d.Arrow(QPointF(8, 8), QPointF(13, 13), kInk, 1.2);
        break;
    case P::Lock:
        d.Padlock();
        break;
    case P::MoveRight:
    case P::SlideRight:
        d.ShiftRight(picture == P::SlideRight);
        break;
    case P::MoveLeft:
    case P::SlideLeft:
        // The same pictures mirrored: the matches go towards the start.
        p.translate(16, 0);
        // Together with the translation this maps x to 16 - x, so the empty first slot, 0.5 to 5,
        // lands at 11 to 15.5. The translation has to come first; the other way round x would
        // become -16 - x and everything would fall outside the image. Nothing undoes the transform
        // here, which is why the painter must not be reused.
        p.scale(-1, 1);
        d.ShiftRight(picture == P::SlideLeft);
        break;
    case P::RemoveMatch:
        d.Frame(QRectF(1.5, 3.5, 13, 9), QColor(255, 240, 180));
        d.Cross(QRectF(5, 5, 6, 6));
        break;
    case P::ViewUnkeyed:
        d.Frame(QRectF(1.5, 1.5, 13, 13), kScreen);
        d.Person(QRectF(3.5, 4, 9, 10.5), kSkin);
        break;
    case P::ViewMatte:
        d.Frame(QRectF(1.5, 1.5, 13, 13), Qt::black);
        d.Person(QRectF(3.5, 4, 9, 10.5), Qt::white);
        break;
    case P::ViewKeyed:
        d.Checks(QRectF(1.5, 1.5, 13, 13));
        d.Person(QRectF(3.5, 4, 9, 10.5), kSkin);
        break;
    case P::ViewKeyedOnBackground:
    {
        // The gradient's end points are in grid units like the shapes, so it scales along with the
        // picture.
        QLinearGradient sky(0, 1, 0, 15);
        sky.setColorAt(0, QColor(120, 170, 240));
        sky.setColorAt(1, QColor(230, 200, 150));
        d.Frame(QRectF(1.5, 1.5, 13, 13), sky);
        d.Person(QRectF(3.5, 4, 9, 10.5), kSkin);
        break;
    }
    case P::AutoCompute:
        d.Frame(QRectF(1.5, 6.5, 8, 8), kScreen);
        d.Wand();
        break;
    case P::SelectBackgroundColour:
        d.Frame(QRectF(1.5, 1.5, 13, 13), kScreen);
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(10, 6));
        p.setBrush(kInk);
        p.drawEllipse(QPointF(11.5, 4.5), 2, 2);
        break;
    case P::CleanBackground:
        d.Frame(QRectF(1.5, 1.5, 13, 13), kScreen);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 9, 12, 5));
        d.Brush(QPointF(5, 12));
        break;
    case P::CleanForeground:
        d.Person(QRectF(1.5, 2, 10, 13), kSkin);
        d.Brush(QPointF(8, 12));
        break;
    case P::SpillSponge:
        d.Sponge(kYellow);
        d.Drop(QPointF(12.5, 1), 2.4, kScreen);
        break;
    case P::MatteSponge:
        d.Sponge(QColor(200, 200, 200));
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::black);
        // The first pie starts at twelve o'clock and sweeps half a turn counter-clockwise, filling
        // the left half black; the second starts at six o'clock and fills the right half white.
        p.drawPie(QRectF(10, 0.5, 5.5, 5.5), 90 * 16, 180 * 16);
        p.setBrush(Qt::white);
        p.drawPie(QRectF(10, 0.5, 5.5, 5.5), 270 * 16, 180 * 16);
        break;
    case P::MakeForegroundTransparent:
        d.Checks(QRectF(1.5, 1.5, 13, 13));
        // The clip limits the figure to its left half, so the checks show through on the right.
        // Saving and restoring lifts the clip again before the dotted outline, which spans both
        // halves.
        p.save();
        p.setClipRect(QRectF(0, 0, 8, 16));
        d.Person(QRectF(3.5, 4, 9, 10.5), kSkin);
        p.restore();
        p.setPen(QPen(kInk, 0.8, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Repeats the head from Person for the rectangle used above: centre (8, 6.94), radii 1.8
        // and 2.1. A change to Person's proportions or to that rectangle has to be made here too.
        p.drawEllipse(QPointF(8, 4 + 10.5 * 0.28), 9 * 0.2, 10.5 * 0.2);
        break;
    case P::RestoreDetail:
        d.Magnifier(QPointF(6.5, 6.5), 4.5);
        p.setPen(QPen(QColor(120, 80, 40), 0.8));
        for (double x : {4.5, 6.5, 8.5})
            p.drawLine(QPointF(x, 3.5), QPointF(x + 0.8, 9.5));
        break;
    case P::FineTune:
        p.setPen(QPen(kInk, 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(1.5, 3.5 + i * 4.5), QPointF(14.5, 3.5 + i * 4.5));
        p.setBrush(kBlue);
        // Each knob is centred on one of the three lines above, at y 3.5, 8 and 12.5, so the two
        // sets of positions must change together.
        for (const QPointF& knob : {QPointF(5, 3.5), QPointF(11, 8), QPointF(7.5, 12.5)})
            p.drawRect(QRectF(knob - QPointF(1.5, 2), QSizeF(3, 4)));
        break;
    case P::SpillReplace:
        d.Drop(QPointF(4, 1.5), 2.6, kScreen);
        d.Drop(QPointF(12, 7.5), 2.6, QColor(200, 150, 110));
        d.Arrow(QPointF(4, 11), QPointF(9.5, 13.5), kInk, 1.1);
        break;
    case P::MoreSpill:
    case P::LessSpill:
        d.Drop(QPointF(6, 1.5), 3.6, kScreen);
        d.Sign(QPointF(11.5, 11.5), picture == P::MoreSpill);
        break;
    case P::MoreMatte:
    case P::LessMatte:
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::black);
        p.drawPie(QRectF(1.5, 1.5, 11, 11), 90 * 16, 180 * 16);
        p.setBrush(Qt::white);
        p.drawPie(QRectF(1.5, 1.5, 11, 11), 270 * 16, 180 * 16);
        d.Sign(QPointF(11.5, 11.5), picture == P::MoreMatte);
        break;
    case P::MoreDetail:
    case P::LessDetail:
        d.Magnifier(QPointF(6, 6), 4);
        d.Sign(QPointF(11.5, 11.5), picture == P::MoreDetail);
        break;
    case P::ProtectArea:
        d.Person(QRectF(3.5, 3.5, 9, 11), kSkin);
        d.Dashed(QRectF(1.5, 1.5, 13, 13), kGreen);
        break;
    case P::GarbageArea:
        d.Frame(QRectF(1.5, 1.5, 13, 13), kScreen);
        d.Dashed(QRectF(3.5, 3.5, 9, 9), kRed);
        d.Cross(QRectF(6, 6, 4, 4), kRed, 1.4);
        break;
    case P::ApplyKey:
        p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF(QVector<QPointF>{QPointF(2, 7), QPointF(5.5, 10.5), QPointF(12, 2.5)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(8, 12), QPointF(14, 12), QPointF(11, 15)}));
        break;
    case P::NewSubFolder:
    case P::NewRootFolder:
        d.Folder();
        d.Sign(QPointF(11.5, 11), true);
        // The red dot is all that distinguishes the root folder's picture from the sub folder's.
        if (picture == P::NewRootFolder)
        {
            p.setPen(Qt::NoPen);
            p.setBrush(kRed);
            p.drawEllipse(QPointF(4, 2.5), 1.6, 1.6);
        }
        break;
    case P::HomeFolder:
        p.setPen(QPen(kInk, 1));
        p.setBrush(kYellow);
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(8, 1.5), QPointF(14.5, 7.5), QPointF(1.5, 7.5)}));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
        p.setBrush(kBlue);
        p.drawRect(QRectF(7, 10, 2.5, 4.5));
        break;
    case P::NewFamily:
        d.Person(QRectF(0.5, 3, 8, 12), QColor(90, 120, 200));
        d.Person(QRectF(6, 6, 6, 9), QColor(200, 110, 90));
        d.Sign(QPointF(12.5, 4), true);
        break;
    case P::ImportText:
    case P::ExportText:
        d.Page(QRectF(4.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(7, 6.5 + 2.5 * i), QPointF(12.5, 6.5 + 2.5 * i));
        // For an import the arrow comes from outside the page and points into it; for an export it
        // starts on the page and its point leaves at the right edge.
        if (picture == P::ImportText)
            d.Arrow(QPointF(0.5, 8), QPointF(7, 8), kGreen, 1.8);
        else
            d.Arrow(QPointF(8, 8), QPointF(15, 8), kBlue, 1.8);
        break;
    case P::ResetKey:
        p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 100 degrees and sweeps 290 counter-clockwise to 30, leaving a gap at
        // the upper right. The triangle below sits on the starting end and points into that gap,
        // so the arrow reads as turning clockwise.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(4.5, 0.5), QPointF(9, 3), QPointF(4.5, 6)}));
        break;
    }
}
} // namespace

CommandPicture CommandPictureOf(UINT id)
{
    for (const auto& [command, picture] : kCommands)
        if (command == id)
            return picture;
    return P::None;
}

QImage DrawCommandPicture(CommandPicture picture, int size)
{
    // Painting is done in the premultiplied format, which Qt blends fastest, and the result is
    // converted to plain ARGB at the end. The fill is needed because a new QImage holds undefined
    // pixels.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dividing by 16.0 keeps fractions: a 12 pixel picture is drawn at a scale of 0.75, where an
    // integer division would give 0.
    painter.scale(size / 16.0, size / 16.0);
    Draw(painter, picture);
    // Finishes the painting before the image is read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

const char* CommandThemeIconName(CommandPicture picture)
{
    switch (picture)
    {
    case P::NewFile:
        return "document-new";
    case P::OpenFile:
        return "document-open";
    case P::SaveFile:
        return "document-save";
    case P::Delete:
        return "edit-delete";
    case P::ResetKey:
        return "edit-undo";
    default:
        return nullptr;
    }
}

QIcon CommandIcon(CommandPicture picture, int size)
{
    // The null test has to come first, as most pictures have no theme name. A theme icon brings
    // its own sizes, so `size` matters only for the drawn picture.
    if (const char* name = CommandThemeIconName(picture); name && QIcon::hasThemeIcon(QLatin1String(name)))
        return QIcon::fromTheme(QLatin1String(name));
    // Without this test None would yield an icon holding a blank pixmap, and QIcon::isNull could
    // not tell that there is no picture.
    if (picture == P::None)
        return QIcon();
    return QIcon(QPixmap::fromImage(DrawCommandPicture(picture, size)));
}

QIcon CommandIcon(UINT id, int size)
{
    return CommandIcon(CommandPictureOf(id), size);
}

QImage CommandPictureStrip(const std::vector<UINT>& ids, int size)
{
    int count = 0;
    for (UINT id : ids)
        count += id != 0 ? 1 : 0;
    // Reserves at least one cell, since an image of zero width would be null and could not be
    // painted on. For the ids 33001, 0, 33003 at 16 pixels the strip is 32 x 16, with pictures at
    // x 0 and 16.
    QImage strip(size * std::max(count, 1), size, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int at = 0;
    // `at` advances only for ids other than 0, in step with the count above. An unknown id still
    // takes up a cell, left transparent, so the pictures after it keep their places.
    for (UINT id : ids)
        if (id != 0)
            painter.drawImage(size * at++, 0, DrawCommandPicture(CommandPictureOf(id), size));
    return strip;
}
