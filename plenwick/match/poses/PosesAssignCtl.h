// CPosesAssignCtl: the strip of pose buttons above the poses images view: one button per pose on
// offer, the poses the shown object's images already have drawn as used, and the current pose,
// which the next assignment gives.
#pragma once

#include "plenwick/match/poses/Poses.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <vector>

class CPosesAssignCtl : public QWidget
{
public:
    struct Button
    {
        QString pose;
        QRect rect;
    };

    explicit CPosesAssignCtl(QWidget* parent = nullptr);

    /// Creates the strip as a child of `parent` with `id` (object name "control<id>").
    bool Create(const QRect& rect, QWidget* parent, unsigned id);

    /// One button per name in list order, laid out; no current button.
    void SetPoses(const QStringList& poses);
    void ClearPoses();
    void SetUsedPoses(const PoseNameSet& used);
    void ClearUsedPoses();
    bool HasCurrentPose() const { return m_current >= 0; }
    /// The current button's pose; empty when none.
    QString GetCurrentPose() const;
    /// Makes the next pose after the current one that is not used current, wrapping; none when
    /// every pose is used. Returns true.
    bool Advance();
    /// No current button, then Advance.
    void Reset();

    const std::vector<Button>& Buttons() const { return m_buttons; }
    int CurrentIndex() const { return m_current; }
    const PoseNameSet& UsedPoses() const { return m_used; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Layout();

    QFont m_font;
    std::vector<Button> m_buttons;
    PoseNameSet m_used;
    int m_current = -1;
};
