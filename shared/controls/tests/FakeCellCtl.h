// A cell store with a pretend window: records the events the store raises, with a manual
// timed-redraw timer and a client area of 400 x 300.
#pragma once

#include "shared/controls/OwnerCellCtlCore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Drives the cell store without a window: the overridden hooks turn what the store raises into
// short strings in one event list, in call order, which a test then empties with Take or filters
// with Only. Cell data are plain integers carried in the pointer and are not dereferenced here.
// The compare and inserted functions let a test change the order or act in the middle of an
// insertion. The timer hooks only record what was asked for, so a test has to trigger any timed
// redraw itself.
inline void* CellData(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}
inline intptr_t CellValue(void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

class FakeCellCtl : public COwnerCellCtlCore
{
public:
    explicit FakeCellCtl(int columns = 1, int rows = 1, unsigned style = 0,
                         CellScrollMode mode = CellScrollMode::RowWise)
        : COwnerCellCtlCore(columns, rows, style), mode(mode)
    {
    }

    std::vector<std::string> events;
    std::function<int(int, void*, int, void*)> compare; // unset: by data value
    std::function<void(int, void*)> inserted;
    CellScrollMode mode;
    RECT client{0, 0, 400, 300};
    UINT timer = 0; // armed elapse, 0 when not armed
    // Each elapse asked for, in order. Killing the timer resets timer but leaves this list, so a
    // test can still count the arms afterwards.
    std::vector<UINT> arms;

    std::vector<intptr_t> Values() const
    {
        std::vector<intptr_t> out;
        for (int i = 0; i < GetCellCount(); ++i)
            out.push_back(CellValue(GetCellData(CELLREF::Index(i))));
        return out;
    }
    /// The selected indices in index order.
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        // Each search resumes one index past the last hit, and the first invalid id ends the walk.
        for (CELLID id = GetFirstSelectedCell(); id.IsValid();
             id = GetNextSelectedCell(CELLREF::Index(id.index + 1)))
            out.push_back(id.index);
        return out;
    }
    std::vector<std::string> Take()
    {
        // Swapping with an empty local hands over the log and clears it in one step, so the next
        // Take returns only what was raised since.
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    /// The events of one kind ("sel", "draw", ...), in order.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    using COwnerCellCtlCore::SetTopIndexDirect;

protected:
    int RaiseCompareCells(int i1, void* d1, int i2, void* d2) override
    {
        if (compare)
            return compare(i1, d1, i2, d2);
        // Compared rather than subtracted, as the difference of two far-apart values could
        // overflow.
        return CellValue(d1) < CellValue(d2) ? -1 : CellValue(d1) > CellValue(d2) ? 1 : 0;
    }
    void RaiseCellInserted(int index, void* data) override
    {
        // Logged before the callback runs, so events that the callback causes follow their "ins"
        // entry.
        events.push_back("ins " + std::to_string(index));
        if (inserted)
            inserted(index, data);
    }
    void RaiseDeleteCell(void* data) override { events.push_back("del " + std::to_string(CellValue(data))); }
    void RaiseCellSelChanged(int index) override { events.push_back("sel " + std::to_string(index)); }
    void RaiseTopIndexChanged() override { events.push_back("top " + std::to_string(GetTopIndex())); }
    void RaiseUpdateScrollBars() override { events.push_back("bars"); }
    void RaiseDrawCellNow(int index, const RECT&) override
    {
        events.push_back("draw0 " + std::to_string(index));
    }
    void RaiseDrawCellDeferred(int index, const RECT&, const RECT&) override
    {
        events.push_back("draw2 " + std::to_string(index));
    }
    RECT CoreClientRect() const override { return client; }
    void CoreInvalidateRect(const RECT&) override {}
    void CoreRedraw() override
    {
        DropPendingDraws();
        events.push_back("redraw");
    }
    bool CoreWindowExists() const override { return true; }
    CellScrollMode CoreScrollMode() const override { return mode; }
    void CoreSetTimedRedrawTimer(UINT elapse) override
    {
        timer = elapse;
        arms.push_back(elapse);
    }
    void CoreKillTimedRedrawTimer() override { timer = 0; }
};
