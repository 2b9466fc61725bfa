// The folders tree of the Details mode: its nodes and their order, what it tells its owner, the
// commands that create, rename and delete, label editing, moving folders inside it, and the
// subjects and families dropped on it.
#include "DetailsModeTestSupport.h"

#include "shared/window/Clipboard.h"

#include <QTreeWidget>

namespace
{
// Reads the labels of the direct children only, in the order the widget keeps them, so one
// comparison checks both content and sorting. Deeper folders need a call of their own. The node is
// dereferenced at once and must not be null.
QStringList Children(QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// The same for the nodes without a parent: the special nodes and the named family sets come back
// in one list, top to bottom.
QStringList TopLevel(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// Asks the view for a command's state without running it. The update starts disabled, so a command
// that the view leaves alone reads as false, just like one it disables. A false result therefore
// needs a counter-check with a node for which the same id is enabled.
bool Enabled(CDetailsFoldersView& view, UINT id)
{
    CCmdUI update(id);
    update.Enable(FALSE);
    view.OnCmdMsg(id, &update);
    return update.IsEnabled();
}
} // namespace

class DetailsFoldersViewTest : public DetailsModeTest
{
};

TEST_F(DetailsFoldersViewTest, TheTreeShowsFoldersFamiliesAndSetsInTheirOrderWithNothingSelected)
{
    MakeModeJob(6);
    OpenTree();
    QTreeWidget* widget = tree->Tree();
    // The named sets by name, upper case first; the special nodes and the sets in bold.
    EXPECT_EQ(TopLevel(widget), (QStringList{"All", "Folders", "Families", "A", "b"}));
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        EXPECT_TRUE(widget->topLevelItem(i)->font(0).bold()) << i;
    EXPECT_EQ(Children(tree->FoldersNode()), (QStringList{"Class A", "Class B"}));
    EXPECT_EQ(Children(tree->FolderNode(classA)), QStringList{"Group 1"});
    EXPECT_EQ(Children(tree->FolderNode(group1)), QStringList{"Group 2"});
    EXPECT_EQ(Children(tree->FamiliesNode()), QStringList{"The Smiths"});
    EXPECT_EQ(Children(tree->FamilySetNode(setB)), QStringList{"Browns"});
    EXPECT_FALSE(tree->FolderNode(classA)->font(0).bold());
    EXPECT_EQ(tree->SelectedNode(), nullptr);
    // Filling the tree must stay silent. It also means the list taken at the end of this test
    // holds just the six choices made below.
    EXPECT_TRUE(owner.calls.isEmpty());

    // Each node tells the owner what it is.
    tree->SelectNode(tree->AllNode());
    tree->SelectNode(tree->FoldersNode());
    tree->SelectFolder(group2);
    tree->SelectNode(tree->FamiliesNode());
    tree->SelectNode(tree->FamilySetNode(setA));
    tree->SelectNode(tree->FamilyNode(browns));
    // The whole list is compared, so a missing, doubled or reordered call fails. "Families"
    // reports itself as a set with nothing after the word; its families are read with
    // GetFamilySetFamilies(ObjectID()) in a later test.
    EXPECT_EQ(owner.Take(), (QStringList{"All", "Folders", "Folder " + group2.Text(), "Set ",
                                         "Set " + setA.Text(), "Family " + browns.Text()}));
}

TEST_F(DetailsFoldersViewTest, ANewFolderMadeWhileAFamilyIsChosenIsARootFolderAndTheFamilyComesBack)
{
    MakeModeJob(6);
    OpenTree();
    tree->SelectNode(tree->FamilyNode(browns));
    // Drops the call made by choosing the family, so that the empty list expected below speaks of
    // NewSubFolder alone.
    owner.Take();
    tree->NewSubFolder();
    // The new root folder is chosen with its label open; the owner heard nothing of it.
    const ObjectIDList roots = doc->GetRootFolders();
    // Class A and Class B plus the new one. The assertion has to stop the test here, because
    // back() on an empty list is undefined.
    ASSERT_EQ(roots.size(), 3);
    const ObjectID made = roots.back();
    EXPECT_TRUE(doc->GetParentFolder(made).IsEmpty());
    EXPECT_EQ(tree->SelectedNode(), tree->FolderNode(made));
    EXPECT_EQ(tree->EditedNode(), tree->FolderNode(made));
    // The selection has moved to the new folder, yet the owner is not told: the choice lasts only
    // as long as the label is open, and the family is chosen again afterwards.
    EXPECT_TRUE(owner.calls.isEmpty());
    const QString name = QStringLiteral("Class C");
    // Ends the edit directly instead of typing into the widget. A pointer to a text stores that
    // text; a null pointer is a cancel.
    tree->EndLabelEdit(tree->FolderNode(made), &name);
    EXPECT_EQ(doc->GetFolderName(made), name);
    EXPECT_EQ(tree->FolderNode(made)->text(0), name);
    EXPECT_EQ(tree->SelectedNode(), tree->FamilyNode(browns));
    // One call, for the family that is chosen again. The new folder never shows up in what the
    // owner hears, neither while the label is open nor when it closes.
    EXPECT_EQ(owner.Take(), QStringList{"Family " + browns.Text()});

    // A sub-folder of the chosen folder.
    tree->SelectFolder(classB);
    owner.Take();
    tree->NewSubFolder();
    ASSERT_EQ(doc->GetChildFolders(classB).size(), 1);
    // Here the edit is cancelled. The earlier choice must come back on this path too, not only
    // after a name was stored.
    tree->EndLabelEdit(tree->EditedNode(), nullptr);
    EXPECT_EQ(owner.Take(), QStringList{"Folder " + classB.Text()});
}

TEST_F(DetailsFoldersViewTest, ANewFamilyGoesToTheChosenSetOrToFamiliesAndIsShown)
{
    MakeModeJob(6);
    OpenTree();
    tree->SelectNode(tree->FamilySetNode(setA));
    owner.Take();
    tree->NewFamily();
    const ObjectIDList inA = doc->GetFamilySetFamilies(setA);
    // Checked before front() is used, which needs at least one family in the set.
    ASSERT_EQ(inA.size(), 1);
    EXPECT_EQ(doc->GetFamilyName(inA.front()), QStringLiteral("New Family"));
    EXPECT_EQ(tree->SelectedNode(), tree->FamilyNode(inA.front()));
    EXPECT_EQ(tree->EditedNode(), tree->FamilyNode(inA.front()));
    // With a set chosen, the new family stays selected and the owner hears of it at once, while
    // its label is still open. This differs from the folder case below, where the owner hears
    // nothing until the edit ends.
    EXPECT_EQ(owner.Take(), QStringList{"Family " + inA.front().Text()});

    // From a folder: in "Families", and the folder is chosen again after the edit.
    tree->SelectFolder(classA);
    // The label of the family made above was never closed by the test, so whatever this change of
    // node reported is dropped along with the folder's own call.
    owner.Take();
    tree->NewFamily();
    // The empty id stands for the "Families" node itself: The Smiths and the new family make two.
    ASSERT_EQ(doc->GetFamilySetFamilies(ObjectID()).size(), 2);
    EXPECT_TRUE(owner.calls.isEmpty());
    const QString name = QStringLiteral("Evans");
    tree->EndLabelEdit(tree->EditedNode(), &name);
    // "Evans" comes first although it was made last: the children stand by name, not by age.
    EXPECT_EQ(Children(tree->FamiliesNode()), (QStringList{"Evans", "The Smiths"}));
    EXPECT_EQ(owner.Take(), QStringList{"Folder " + classA.Text()});

    tree->NewFamilySet();
    ASSERT_EQ(doc->GetFamilySets().size(), 3);
    // Sets "A" and "b" were there before, so the new one is the third. It stays selected under its
    // default name.
    EXPECT_EQ(tree->SelectedNode()->text(0), QStringLiteral("New Family Set"));
}

TEST_F(DetailsFoldersViewTest, SpecialNodesCannotBeRenamedOrDeletedAndLabelsStoreWhatIsTyped)
{
    MakeModeJob(6);
    OpenTree();
    // The tree gets the focus first, so that a disabled command below comes from the kind of node
    // and not from the focus being elsewhere.
    tree->Tree()->setFocus();
    // Both ways in are tried for each special node: the command's state, and the direct call that
    // would open the label. Disabling the command alone would not be enough, since BeginLabelEdit
    // can be reached without it.
    for (QTreeWidgetItem* node : {tree->AllNode(), tree->FoldersNode(), tree->FamiliesNode()})
    {
        tree->SelectNode(node);
        EXPECT_FALSE(Enabled(*tree, 32815));
        EXPECT_FALSE(tree->BeginLabelEdit(node));
    }
    tree->SelectFolder(classB);
    // The counter-check to the loop: Enabled starts from false, so only a true here proves that
    // the view answers for 32815 at all.
    EXPECT_TRUE(Enabled(*tree, 32815));
    EXPECT_TRUE(tree->BeginLabelEdit(tree->FolderNode(classB)));

    // An empty name and a name another folder has are stored as typed; a cancel keeps the name.
    const QString empty, duplicate = QStringLiteral("Class A");
    // A pointer to an empty text is not the same as a null pointer: this one overwrites the name,
    // while the null one further down leaves it alone.
    tree->EndLabelEdit(tree->FolderNode(classB), &empty);
    EXPECT_EQ(doc->GetFolderName(classB), QString());
    // The label was opened only once, above. EndLabelEdit works from the node and the text it is
    // given, so it can be called again without another BeginLabelEdit.
    tree->EndLabelEdit(tree->FolderNode(classB), &duplicate);
    EXPECT_EQ(doc->GetFolderName(classB), duplicate);
    // Two folders now carry the same label. They are still told apart, because FolderNode finds a
    // node by its id and not by its text.
    EXPECT_EQ(Children(tree->FoldersNode()), (QStringList{"Class A", "Class A"}));
    tree->EndLabelEdit(tree->FolderNode(classB), nullptr);
    EXPECT_EQ(doc->GetFolderName(classB), duplicate);
    const QString setName = QStringLiteral("Set of A");
    // The same call serves sets: the kind of node decides whether a folder name or a set name is
    // written to the document.
    tree->EndLabelEdit(tree->FamilySetNode(setA), &setName);
    EXPECT_EQ(doc->GetFamilySetName(setA), setName);
    EXPECT_EQ(tree->FamilySetNode(setA)->text(0), setName);
}

TEST_F(DetailsFoldersViewTest, DeletingAFolderAsksAndTakesItsSubFoldersNodesAway)
{
    MakeModeJob(6);
    OpenTree();
    tree->SelectFolder(classA);
    // The answer has to be laid down before DeleteSelected, because the question is asked inside
    // that call.
    ui.ExpectMessageBox(IDNO, QStringLiteral("Are you sure you want to delete this folder?"));
    tree->DeleteSelected();
    EXPECT_TRUE(doc->FolderExists(classA));
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete this folder?"));
    // No new SelectFolder is needed: after the "no" the folder is still the selected node, and the
    // second call acts on it.
    tree->DeleteSelected();
    EXPECT_FALSE(doc->FolderExists(classA));
    // Group 1 lies in Class A and Group 2 in Group 1, so one deletion has to clear three levels.
    // FolderNode gives null for an id without a node.
    for (const ObjectID& gone : {classA, group1, group2})
        EXPECT_EQ(tree->FolderNode(gone), nullptr);
    EXPECT_EQ(Children(tree->FoldersNode()), QStringList{"Class B"});

    tree->SelectNode(tree->FamilyNode(browns));
    // Each kind of node has its own question; the text is part of the expectation, so a wrong kind
    // fails even when the answer would be the same.
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete this family?"));
    tree->DeleteSelected();
    EXPECT_FALSE(doc->FamilyExists(browns));
    tree->SelectNode(tree->FamilySetNode(setB));
    ui.ExpectMessageBox(IDYES, QStringLiteral("Are you sure you want to delete this family set?"));
    tree->DeleteSelected();
    EXPECT_EQ(tree->FamilySetNode(setB), nullptr);
    // Only "b" is gone. The special nodes and the other set keep their places.
    EXPECT_EQ(TopLevel(tree->Tree()), (QStringList{"All", "Folders", "Families", "A"}));
}

TEST_F(DetailsFoldersViewTest, AFolderDraggedInTheTreeMovesUnlessTheMoveIsRefused)
{
    MakeModeJob(6);
    OpenTree();
    // Onto its own sub-folder: a beep, nothing moves, the folder is chosen.
    ASSERT_TRUE(tree->BeginFolderDrag(tree->FolderNode(classA)));
    // Group 2 is two levels below Class A, so the check must look at the whole chain of parents
    // and not just the direct one. Accepting the move would close a ring: A holds Group 1, which
    // holds Group 2, which holds A.
    tree->EndFolderDrag(tree->FolderNode(group2));
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);
    EXPECT_TRUE(doc->GetParentFolder(classA).IsEmpty());
    EXPECT_EQ(tree->SelectedNode(), tree->FolderNode(classA));

    // Onto another folder: moved with its sub-folders.
    ASSERT_TRUE(tree->BeginFolderDrag(tree->FolderNode(group1)));
    tree->EndFolderDrag(tree->FolderNode(classB));
    EXPECT_EQ(doc->GetParentFolder(group1), classB);
    // The document and the tree are checked separately, since the node has to follow the folder;
    // its own child, Group 2, comes along beneath it.
    EXPECT_EQ(tree->FolderNode(group1)->parent(), tree->FolderNode(classB));
    EXPECT_EQ(Children(tree->FolderNode(group1)), QStringList{"Group 2"});
    EXPECT_TRUE(Children(tree->FolderNode(classA)).isEmpty());

    // Onto empty space: to the root; a root folder stays, without a beep.
    ASSERT_TRUE(tree->BeginFolderDrag(tree->FolderNode(group2)));
    // A null target stands for empty space. Group 2 leaves Group 1, where it was still nested
    // after the move above, and ends with an empty parent id.
    tree->EndFolderDrag(nullptr);
    EXPECT_TRUE(doc->GetParentFolder(group2).IsEmpty());
    ASSERT_TRUE(tree->BeginFolderDrag(tree->FolderNode(classB)));
    tree->EndFolderDrag(nullptr);
    // The count runs over the whole test. It is still the one beep from the refused move, so
    // dropping a root folder on empty space was silent.
    EXPECT_EQ(ui.CallsOf(QStringLiteral("Beep")).size(), 1u);

    // Special, family and family-set nodes do not move.
    for (QTreeWidgetItem* node :
         {tree->AllNode(), tree->FoldersNode(), tree->FamilyNode(browns), tree->FamilySetNode(setB)})
        EXPECT_FALSE(tree->BeginFolderDrag(node));
}

TEST_F(DetailsFoldersViewTest, AFolderDraggedWithTheMouseMovesOntoTheFolderItIsReleasedOver)
{
    MakeModeJob(6);
    OpenTree();
    QTreeWidget* widget = tree->Tree();
    // visualItemRect gives viewport coordinates, so the mouse events must go to the viewport and
    // not to the tree widget around it.
    QWidget* viewport = widget->viewport();
    const QRect from = widget->visualItemRect(tree->FolderNode(classA));
    const QRect to = widget->visualItemRect(tree->FolderNode(classB));
    // A node that is not on view has an empty rectangle, and the drag would then start in the
    // wrong place.
    ASSERT_FALSE(from.isEmpty());
    Drag(viewport, POINT{from.center().x(), from.center().y()}, POINT{to.center().x(), to.center().y()}, 6);
    ProcessEvents();
    // Releasing the button must end the dragging state as well as move the folder.
    EXPECT_FALSE(tree->IsDraggingFolder());
    EXPECT_EQ(doc->GetParentFolder(classA), classB);
    EXPECT_EQ(tree->SelectedNode(), tree->FolderNode(classA));
}

TEST_F(DetailsFoldersViewTest, TheDropEffectComesFromTheKeysAndTheOfferedFormat)
{
    // One row of the table: whether the block offers subjects or families, the keys held, and the
    // effect expected for them.
    struct Case
    {
        bool subjects;
        DWORD keys;
        DROPEFFECT effect;
    };
    // Shift alone changes nothing. Shift with Control is where the two kinds part: subjects are
    // linked, families are copied.
    const Case cases[] = {
        {true, 0, DROPEFFECT_MOVE},           {true, MK_SHIFT, DROPEFFECT_MOVE},
        {true, MK_CONTROL, DROPEFFECT_COPY},  {true, MK_SHIFT | MK_CONTROL, DROPEFFECT_LINK},
        {false, 0, DROPEFFECT_MOVE},          {false, MK_SHIFT, DROPEFFECT_MOVE},
        {false, MK_CONTROL, DROPEFFECT_COPY}, {false, MK_SHIFT | MK_CONTROL, DROPEFFECT_COPY},
    };
    for (const Case& c : cases)
    {
        // The effect comes from a static function, so this test needs neither a job nor a tree;
        // the id in the block belongs to nothing.
        const auto data = Block(c.subjects, ObjectID(), ObjectID(), {ObjectID("1")});
        // The keys are printed as a number: a failure with "1 12" means subjects with Shift (4)
        // and Control (8) held.
        EXPECT_EQ(CDetailsFoldersView::DropEffect(data.get(), c.keys), c.effect)
            << c.subjects << " " << c.keys;
    }
    // Without keys a known format would give a move, so "none" here is due to the format alone.
    // The next check says the same with Control held.
    EXPECT_EQ(CDetailsFoldersView::DropEffect(Block(QStringLiteral("vj_hqe_FolderIDs"), "x").get(), 0),
              DROPEFFECT_NONE);
    EXPECT_EQ(
        CDetailsFoldersView::DropEffect(Block(QStringLiteral("vj_hqe_ImageIDs"), "x").get(), MK_CONTROL),
        DROPEFFECT_NONE);
}

TEST_F(DetailsFoldersViewTest, SubjectsDroppedOnFoldersMoveCopyOrLinkThem)
{
    MakeModeJob(10);
    OpenTree();
    // Subjects 0 and 2 have their home in Class A; 1 is linked to Class B.
    const ObjectIDList two{subjects[0], subjects[2]};
    // Back on the folder they came from: nothing, and the drop fails.
    EXPECT_FALSE(
        tree->DropOn(Block(true, classA, ObjectID(), two).get(), DROPEFFECT_MOVE, tree->FolderNode(classA)));

    // Copy to B: in B, still in A.
    EXPECT_TRUE(
        tree->DropOn(Block(true, classA, ObjectID(), two).get(), DROPEFFECT_COPY, tree->FolderNode(classB)));
    // A copy adds the folder but leaves the home folder as it was; only the move below changes the
    // home.
    for (const ObjectID& s : two)
    {
        EXPECT_TRUE(doc->IsSubjectInFolder(s, classB));
        EXPECT_EQ(doc->GetSubjectHomeFolder(s), classA);
    }
    // Move from A to group 1: out of A, home in group 1.
    EXPECT_TRUE(
        tree->DropOn(Block(true, classA, ObjectID(), two).get(), DROPEFFECT_MOVE, tree->FolderNode(group1)));
    // The second argument of Block is the folder the subjects were dragged from. A move takes them
    // out of that one, files them under the target and makes the target their home.
    for (const ObjectID& s : two)
    {
        EXPECT_TRUE(doc->IsSubjectInFolder(s, group1));
        EXPECT_FALSE(doc->IsSubjectInFolder(s, classA));
        EXPECT_EQ(doc->GetSubjectHomeFolder(s), group1);
    }
    // Move from group 1 to "All": out of group 1, no home folder.
    EXPECT_TRUE(
        tree->DropOn(Block(true, group1, ObjectID(), {subjects[0]}).get(), DROPEFFECT_MOVE, tree->AllNode()));
    EXPECT_FALSE(doc->IsSubjectInFolder(subjects[0], group1));
    EXPECT_TRUE(doc->GetSubjectHomeFolder(subjects[0]).IsEmpty());

    // Link: a relationship to B unless B is the home folder; on "All" every relationship goes.
    doc->SetSubjectHomeFolder(subjects[4], classB);
    // Subject 4 has its home in Class B and subject 6 does not. The home case is skipped for that
    // subject alone: the other is still linked and the drop counts as done.
    EXPECT_TRUE(tree->DropOn(Block(true, ObjectID(), ObjectID(), {subjects[4], subjects[6]}).get(),
                             DROPEFFECT_LINK, tree->FolderNode(classB)));
    EXPECT_FALSE(doc->IsSubjectRelatedToFolder(subjects[4], classB));
    EXPECT_TRUE(doc->IsSubjectRelatedToFolder(subjects[6], classB));
    // Makes sure that subject 3 is related to Class A beforehand; otherwise the last check on it
    // would pass without anything having been removed.
    EXPECT_TRUE(doc->IsSubjectRelatedToFolder(subjects[3], classA));
    EXPECT_TRUE(tree->DropOn(Block(true, classA, ObjectID(), {subjects[6], subjects[3]}).get(),
                             DROPEFFECT_LINK, tree->AllNode()));
    // The block names Class A as its source, yet the relationship to Class B goes as well: a link
    // dropped on "All" does not look at the source.
    EXPECT_FALSE(doc->IsSubjectRelatedToFolder(subjects[6], classB));
    EXPECT_FALSE(doc->IsSubjectRelatedToFolder(subjects[3], classA));
    EXPECT_EQ(tree->DropHighlight(), nullptr);
}

TEST_F(DetailsFoldersViewTest, SubjectsDroppedOnASetMakeAFamilyNamedAfterTheirLastNames)
{
    MakeModeJob(10);
    OpenTree();
    // Smith, Jones, Smith again and one without a last name.
    doc->SetSubjectDetail(subjects[3], lastKey, grid::TextVariant(QStringLiteral("Smith")));
    doc->SetSubjectDetail(subjects[5], lastKey, grid::TextVariant(QString()));
    // The chosen node is not the one dropped on. The family must go to the set under the drop,
    // whatever is selected.
    tree->SelectFolder(classB);
    // The last id belongs to no subject. It is left out without failing the drop.
    const ObjectIDList dropped{subjects[0], subjects[1], subjects[3], subjects[5],
                               ObjectID("no such subject")};
    EXPECT_TRUE(tree->DropOn(Block(true, ObjectID(), ObjectID(), dropped).get(), DROPEFFECT_MOVE,
                             tree->FamilySetNode(setA)));
    const ObjectIDList made = doc->GetFamilySetFamilies(setA);
    ASSERT_EQ(made.size(), 1);
    // The last names are Smith, Jones, Smith and an empty one. The repeat and the empty one fall
    // away and the rest stand in order, which gives "Jones, Smith".
    EXPECT_EQ(doc->GetFamilyName(made.front()), QStringLiteral("Jones, Smith"));
    // Four of the five ids, in the order they were dropped. The subject without a last name is a
    // member even though it adds nothing to the family's name.
    EXPECT_EQ(doc->GetFamilyMembers(made.front()),
              (ObjectIDList{subjects[0], subjects[1], subjects[3], subjects[5]}));
    EXPECT_EQ(tree->EditedNode(), tree->FamilyNode(made.front()));
    // The folders of the subjects did not change.
    EXPECT_EQ(doc->GetSubjectHomeFolder(subjects[0]), classA);

    // On a family: they join it.
    EXPECT_TRUE(tree->DropOn(Block(true, classA, ObjectID(), {subjects[4]}).get(), DROPEFFECT_COPY,
                             tree->FamilyNode(browns)));
    EXPECT_EQ(doc->GetFamilyMembers(browns), ObjectIDList{subjects[4]});
    // Families are not dropped on families or sets.
    EXPECT_FALSE(tree->DropOn(Block(false, ObjectID(), ObjectID(), {family}).get(), DROPEFFECT_MOVE,
                              tree->FamilyNode(browns)));
    EXPECT_FALSE(tree->DropOn(Block(false, ObjectID(), ObjectID(), {family}).get(), DROPEFFECT_MOVE,
                              tree->FamiliesNode()));
}

TEST_F(DetailsFoldersViewTest, FamiliesDroppedOnAFolderAreFiledThere)
{
    MakeModeJob(6);
    OpenTree();
    // Gives the family a folder to leave, so that the move below has something to take away.
    doc->SetFamilyFolder(family, classA);
    EXPECT_TRUE(tree->DropOn(Block(false, classA, ObjectID(), {family, browns}).get(), DROPEFFECT_MOVE,
                             tree->FolderNode(classB)));
    EXPECT_EQ(doc->GetFamilyFolder(family), classB);
    EXPECT_FALSE(doc->IsFamilyInFolder(family, classA));
    // The second family was not put in Class A here, though the block names that as the source. It
    // is filed in Class B all the same.
    EXPECT_TRUE(doc->IsFamilyInFolder(browns, classB));
    EXPECT_TRUE(tree->DropOn(Block(false, classB, ObjectID(), {family}).get(), DROPEFFECT_COPY,
                             tree->FolderNode(group1)));
    EXPECT_TRUE(doc->IsFamilyInFolder(family, group1));
    // As with subjects, a copy adds the folder and leaves the home folder alone.
    EXPECT_EQ(doc->GetFamilyFolder(family), classB);
}

TEST_F(DetailsFoldersViewTest, ABrokenDropBlockIsUsedAsFarAsItReadsAndNothingMore)
{
    MakeModeJob(6);
    OpenTree();
    const auto whole = Block(true, ObjectID(), ObjectID(), {subjects[1], subjects[3]});
    // Takes the bytes of a well-formed block, so the damage can be done at its end without the
    // test building the layout itself.
    const QByteArray bytes = MimeDataBytes(*whole, RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs")));
    // Cut inside the second id: the first is filed, the second is not.
    EXPECT_TRUE(tree->DropOn(Block(QStringLiteral("vj_hqe_ItemIDs"), bytes.left(bytes.size() - 2)).get(),
                             DROPEFFECT_COPY, tree->FolderNode(classB)));
    // The ids are used one by one as far as they are complete. Two bytes are missing from the
    // last, so subject 3 is lost, but the drop still reports success.
    EXPECT_TRUE(doc->IsSubjectInFolder(subjects[1], classB));
    EXPECT_FALSE(doc->IsSubjectInFolder(subjects[3], classB));
    // A count of two thousand million with no ids behind it: nothing, and no crash.
    const auto empty = Block(true, ObjectID(), ObjectID(), {});
    // With no ids in it, the block ends with its four-byte count, and that is what gets replaced
    // below.
    QByteArray head = MimeDataBytes(*empty, RegisterClipboardFormat(QStringLiteral("vj_hqe_ItemIDs")));
    head.chop(4);
    // Read low byte first, these bytes are 2147483647, the largest signed 32-bit number. Code that
    // reserved room or looped by the count before checking the bytes left would fail here.
    head.append("\xff\xff\xff\x7f", 4);
    EXPECT_TRUE(tree->DropOn(Block(QStringLiteral("vj_hqe_ItemIDs"), head).get(), DROPEFFECT_COPY,
                             tree->FolderNode(group1)));
    EXPECT_TRUE(doc->GetFolderSubjects(group1).isEmpty());
}
