// The project combo box of TProjectCodesFX, which needs the widgets.
#include "business/ProjectCodesFX.h"

#include "schema/tables/ProjectCodesDef.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {

const QString ProjectObjectsName = QStringLiteral("TProjectCodesFX_ProjectObjects");

// The owner of a combo box's project objects: a child of the combo box, so that the objects
// go with it when the combo box goes before its items were cleared.
class TProjectObjects : public QObject
{
public:
    explicit TProjectObjects(QObject *AParent) : QObject(AParent) { setObjectName(ProjectObjectsName); }

    TComponent &Owner() { return FOwner; }

private:
    TComponent FOwner;
};

TComponent &ProjectObjectsOf(QComboBox &ACombobox)
{
    for (QObject *child : ACombobox.children())
        if (auto *objects = dynamic_cast<TProjectObjects *>(child))
            return objects->Owner();
    return (new TProjectObjects(&ACombobox))->Owner();
}

} // namespace

void TProjectCodesFX::SetupProjectCombo(QComboBox *aCombobox)
{
    for (int i = 0; i < aCombobox->count(); ++i)
        delete aCombobox->itemData(i).value<TProjectObject *>();
    aCombobox->clear();

    TTemporaryInstance<TProjectCodesFX> projects;
    projects->GetActiveProject(Now());
    projects->Client()->Open();

    aCombobox->addItem(QCoreApplication::translate("TProjectCodesFX", "No project"));
    TComponent &owner = ProjectObjectsOf(*aCombobox);
    for (TDataSet *rows = projects->Client(); !rows->Eof(); rows->Next()) {
        auto *project = new TProjectObject(&owner);
        project->ProjectColor = projects->Properties()->Color();
        project->ProjectName = projects->Properties()->Name();
        project->ProjectNumberPK = projects->Properties()->PK_ProjectCode();
        aCombobox->addItem(projects->GetAsString(TProjectCodesDef::Color()),
                           QVariant::fromValue(project));
    }
}
