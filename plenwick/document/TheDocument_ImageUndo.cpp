// CTheDocument: the undo history of chroma-key changes, the one kind of change that can be
// undone.
#include "plenwick/document/TheDocument.h"

// Records chroma-key changes and plays them back through the same setter. An unchanged value
// returns early, so it adds no undo entry; otherwise the old and new values are recorded before
// the back end is changed. Undo and Redo come back into this method, where the IsReplaying check
// keeps a replayed change from being recorded again.
void CTheDocument::SetImageChromaKey(const ObjectID& id, const ChromaKey& chromaKey)
{
    const ChromaKey current = GetImageChromaKey(id);
    if (current == chromaKey)
        return;
    if (!m_chromaKeyUndo.IsReplaying())
        RecordChromaKeyUndo(id, current, chromaKey);
    BackEnd("SetImageChromaKey").SetImageChromaKey(id, chromaKey);
}

void CTheDocument::RecordChromaKeyUndo(const ObjectID& id, const ChromaKey& before, const ChromaKey& after)
{
    m_chromaKeyUndo.Record(id, before, after);
}

void CTheDocument::NewUndoStep()
{
    m_chromaKeyUndo.NewStep();
}
bool CTheDocument::CanUndo() const
{
    return m_chromaKeyUndo.CanUndo();
}
bool CTheDocument::CanRedo() const
{
    return m_chromaKeyUndo.CanRedo();
}

void CTheDocument::Undo()
{
    m_chromaKeyUndo.Undo([this](const ObjectID& id, const ChromaKey& settings)
                         { SetImageChromaKey(id, settings); });
}

void CTheDocument::Redo()
{
    m_chromaKeyUndo.Redo([this](const ObjectID& id, const ChromaKey& settings)
                         { SetImageChromaKey(id, settings); });
}
