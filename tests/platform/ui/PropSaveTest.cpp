/*
 * Saves the state of a form's controls to an INI-like text and reads it back. The fixture builds a
 * form with named edits, check and radio buttons, a splitter and a table, and connects a TPropSave
 * to it and to a TPropSaveFile held in memory. Sections are named after the form's key and the
 * control, such as "FormOrders.edName". The tests change the controls, save or set the text, read
 * it, and look at the controls again, including with values that do not fit.
 */
#include "platform/ui/PropSave.h"
#include "platform/ui/StoredState.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A control that keeps its state itself, as the slide toggle does.
class TStoredCounter : public QWidget, public IStoredState
{
public:
    using QWidget::QWidget;
    int Value = 0;
    void SaveState(TMemIniFile &AIniFile, const QString &ASection) const override
    {
        AIniFile.WriteInteger(ASection, QStringLiteral("Value"), Value);
    }
    void ReadState(const TMemIniFile &AIniFile, const QString &ASection) override
    {
        // The current value is the default, so a missing key leaves the counter as it is.
        Value = AIniFile.ReadInteger(ASection, QStringLiteral("Value"), Value);
    }
    void DeleteState(TMemIniFile &AIniFile, const QString &ASection) const override
    {
        AIniFile.DeleteKey(ASection, QStringLiteral("Value"));
    }
};

class PropSaveTest : public ::testing::Test
{
protected:
    PropSaveTest()
    {
        m_form.setObjectName(QStringLiteral("FormOrders"));
        m_form.resize(600, 400);
        auto *layout = new QVBoxLayout(&m_form);
        m_edit = Named(new QLineEdit(&m_form), "edName");
        m_memo = Named(new QPlainTextEdit(&m_form), "meNote");
        m_check = Named(new QCheckBox(&m_form), "cbShowAll");
        m_counter = Named(new TStoredCounter(&m_form), "tgCounter");
        m_group = Named(new QGroupBox(&m_form), "rgSort");
        auto *groupLayout = new QVBoxLayout(m_group);
        // Buttons with the same parent exclude each other, so m_group forms one choice whose index
        // runs from 0 to 2.
        for (int i = 0; i < 3; ++i)
            groupLayout->addWidget(m_sort[i] = new QRadioButton(m_group));
        m_sort[0]->setChecked(true);
        // rbA and rbB get a parent of their own, which makes them a separate exclusive pair, saved
        // by their own names instead of as an index.
        auto *pair = new QWidget(&m_form);
        auto *pairLayout = new QVBoxLayout(pair);
        m_radioA = Named(new QRadioButton(pair), "rbA");
        m_radioB = Named(new QRadioButton(pair), "rbB");
        pairLayout->addWidget(m_radioA);
        pairLayout->addWidget(m_radioB);
        m_radioA->setChecked(true);
        m_splitter = Named(new QSplitter(Qt::Horizontal, &m_form), "spMain");
        m_splitter->addWidget(new QWidget);
        // Created without a parent; addWidget below hands it to the splitter, which then owns it.
        m_table = Named(new QTableView, "tvOrders");
        m_model.setColumnCount(3);
        m_model.setRowCount(2);
        m_table->setModel(&m_model);
        m_splitter->addWidget(m_table);
        for (QWidget *w : std::initializer_list<QWidget *>{m_edit, m_memo, m_check, m_counter, m_group, pair, m_splitter})
            layout->addWidget(w);
        // The form is shown so that the layout gives the splitter real sizes, which the tests read
        // and compare.
        m_form.show();
        m_propSave.SetFileObject(&m_file);
        // The splitter and the table are left out of this list, yet their sizes and columns are
        // saved and read as well.
        m_propSave.StandardControls = {"edName", "meNote", "cbShowAll", "tgCounter", "rgSort", "rbA", "rbB"};
    }

    template<class T>
    static T *Named(T *AWidget, const char *AName)
    {
        AWidget->setObjectName(QString::fromLatin1(AName));
        return AWidget;
    }

    QWidget m_form;
    QLineEdit *m_edit;
    QPlainTextEdit *m_memo;
    QCheckBox *m_check;
    TStoredCounter *m_counter;
    QGroupBox *m_group;
    QRadioButton *m_sort[3];
    QRadioButton *m_radioA, *m_radioB;
    QSplitter *m_splitter;
    QTableView *m_table;
    QStandardItemModel m_model;
    TPropSaveFile m_file;
    // Initialised before the constructor body names the form, and Key() still gives "FormOrders",
    // so the name is not fixed at construction. Being declared after m_form and m_file, it is
    // destroyed before both.
    TPropSave m_propSave{&m_form};
};

TEST_F(PropSaveTest, ControlStatesRoundTripThroughAFile)
{
    // Outer blanks, quotes, a semicolon and an equals sign all have a meaning in INI text and must
    // come back unchanged.
    m_edit->setText(QStringLiteral("  \"Smith\" ; =x  "));
    // Holds real line breaks as well as a backslash followed by the letter n. Writing both the
    // same way would turn the end of the path into a line break on reading.
    m_memo->setPlainText(QStringLiteral("line one\nC:\\temp\\n\n"));
    m_check->setChecked(true);
    m_counter->Value = 7;
    m_sort[2]->setChecked(true);
    m_radioB->setChecked(true);
    m_splitter->setSizes({250, 350});
    m_table->horizontalHeader()->resizeSection(1, 140);
    // Moves the last column to the front, so the logical columns stand in the order 2, 0, 1.
    m_table->horizontalHeader()->moveSection(2, 0);
    QString readPrefix, savePrefix;
    m_propSave.OnSaveProperties = [&](TPropSaveFile &AFile, const QString &APrefix) {
        EXPECT_EQ(&AFile, &m_file);
        savePrefix = APrefix;
    };
    m_propSave.OnReadProperties = [&](TPropSaveFile &, const QString &APrefix) { readPrefix = APrefix; };
    // Read back instead of assuming 250 and 350, since the splitter may adjust the sizes it is
    // given.
    const QList<int> sizes = m_splitter->sizes();
    m_propSave.SaveProperties();
    EXPECT_EQ(savePrefix, "FormOrders");

    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    m_file.SaveToFile(path);
    TPropSaveFile loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Text(), m_file.Text());

    // Every control gets another value first, so the checks after reading cannot pass on
    // leftovers.
    m_edit->clear();
    m_memo->clear();
    m_check->setChecked(false);
    m_counter->Value = 0;
    m_sort[0]->setChecked(true);
    m_radioA->setChecked(true);
    m_splitter->setSizes({500, 100});
    m_table->horizontalHeader()->resizeSection(1, 60);
    // Undoes the move: 2, 0, 1 becomes 0, 1, 2 again.
    m_table->horizontalHeader()->moveSection(0, 2);

    m_propSave.SetFileObject(&loaded);
    // The argument reaches the callback as its prefix, but the controls are still read from the
    // "FormOrders" sections. Without an argument, as in SaveProperties above, the callback gets
    // the key.
    m_propSave.ReadProperties(QStringLiteral("Report"));
    EXPECT_EQ(readPrefix, "Report");
    EXPECT_EQ(m_edit->text(), "  \"Smith\" ; =x  ");
    EXPECT_EQ(m_memo->toPlainText(), "line one\nC:\\temp\\n\n");
    EXPECT_TRUE(m_check->isChecked());
    EXPECT_EQ(m_counter->Value, 7);
    EXPECT_TRUE(m_sort[2]->isChecked());
    EXPECT_TRUE(m_radioB->isChecked());
    EXPECT_FALSE(m_radioA->isChecked());
    EXPECT_EQ(m_splitter->sizes(), sizes);
    EXPECT_EQ(m_table->horizontalHeader()->sectionSize(1), 140);
    EXPECT_EQ(m_table->horizontalHeader()->logicalIndex(0), 2);
    EXPECT_EQ(m_table->horizontalHeader()->logicalIndex(1), 0);
    EXPECT_TRUE(loaded.IniFile().SectionExists(QStringLiteral("FormOrders.edName")));
}

TEST_F(PropSaveTest, TheKeyIsTheNameOrTheClassName)
{
    EXPECT_EQ(m_propSave.Key(), "FormOrders");
    m_propSave.SetOwnerClassName(QStringLiteral("TFormOrders"));
    // Switches the key from the object name to the class name, and with it the section names used
    // by the next save.
    m_propSave.SetUseClassName(true);
    EXPECT_EQ(m_propSave.Key(), "TFormOrders");
    m_edit->setText(QStringLiteral("x"));
    m_propSave.SaveProperties();
    EXPECT_EQ(m_file.IniFile().ReadString(QStringLiteral("TFormOrders.edName"), QStringLiteral("Text"), QString()), "x");

    TComponent module;
    module.SetName(QStringLiteral("CommonGUI"));
    TPropSave moduleSave(&module);
    EXPECT_EQ(moduleSave.Key(), "CommonGUI");
    moduleSave.SetUseClassName(true);
    // No owner class name was set here, so the component's own class name is used.
    EXPECT_EQ(moduleSave.Key(), "TComponent");
}

TEST_F(PropSaveTest, ValuesThatDoNotFitLeaveTheControls)
{
    m_edit->setText(QStringLiteral("kept"));
    m_check->setChecked(true);
    m_sort[1]->setChecked(true);
    m_splitter->setSizes({250, 350});
    const QList<int> sizes = m_splitter->sizes();
    const int column = m_table->horizontalHeader()->sectionSize(0);
    // Nearly every entry is unusable: the edit has no Text key, 7 is no check state, index 3 lies
    // past the three buttons, three sizes meet two panes, a width is not a number, and the order
    // names column 0 twice. The memo's entry is good and must still be read, although a section
    // header without its closing bracket follows.
    m_file.SetText(QStringLiteral(
        "this line is no setting\r\n[FormOrders.edName]\r\nOther=1\r\n[FormOrders.cbShowAll]\r\nState=7\r\n"
        "[FormOrders.rgSort]\r\nItemIndex=3\r\n[FormOrders.spMain]\r\nSizes=1,2,3\r\n"
        "[FormOrders.tvOrders]\r\nColumnWidths=40,x,40\r\nColumnOrder=0,0,1\r\n[FormOrders.meNote]\r\nText=read\r\n[broken"));
    m_propSave.ReadProperties();
    EXPECT_EQ(m_edit->text(), "kept");
    EXPECT_TRUE(m_check->isChecked());
    EXPECT_TRUE(m_sort[1]->isChecked());
    EXPECT_EQ(m_splitter->sizes(), sizes);
    // The first width, 40, is a number by itself, but the "x" after it rejects the whole list, so
    // column 0 keeps its width.
    EXPECT_EQ(m_table->horizontalHeader()->sectionSize(0), column);
    EXPECT_EQ(m_table->horizontalHeader()->logicalIndex(0), 0) << "no permutation: the order stays";
    EXPECT_EQ(m_memo->toPlainText(), "read") << "the text is read as far as it goes";
}

TEST_F(PropSaveTest, SizesAreNeverReadBelowTheMinimum)
{
    const int total = m_splitter->sizes().at(0) + m_splitter->sizes().at(1);
    m_file.SetText(QStringLiteral("[FormOrders.spMain]\r\nSizes=5,%1\r\n[FormOrders.tvOrders]\r\nColumnWidths=2,0,80\r\n")
                       .arg(total - 30));
    m_propSave.ReadProperties();
    // The 5 is raised to 30 and the other pane keeps total - 30, so together they fill the
    // splitter exactly. In the same way the column widths 2 and 0 become 30, while 80 stays.
    EXPECT_EQ(m_splitter->sizes(), (QList<int>{30, total - 30}));
    EXPECT_EQ(m_table->horizontalHeader()->sectionSize(0), 30);
    EXPECT_EQ(m_table->horizontalHeader()->sectionSize(1), 30);
    EXPECT_EQ(m_table->horizontalHeader()->sectionSize(2), 80);
}

TEST_F(PropSaveTest, OnlyTheListedControlsAreKept)
{
    m_propSave.StandardControls = {"edName"};
    m_check->setChecked(true);
    m_propSave.SaveProperties();
    EXPECT_FALSE(m_file.IniFile().SectionExists(QStringLiteral("FormOrders.cbShowAll")));
    EXPECT_TRUE(m_file.IniFile().SectionExists(QStringLiteral("FormOrders.edName")));
    // The group counts because it holds radio buttons, and the counter because it implements
    // IStoredState; the empty group box below does not count.
    EXPECT_TRUE(TPropSave::IsStandardControl(m_group));
    EXPECT_TRUE(TPropSave::IsStandardControl(m_counter));
    EXPECT_FALSE(TPropSave::IsStandardControl(m_splitter));
    EXPECT_FALSE(TPropSave::IsStandardControl(new QGroupBox(&m_form)));
}

TEST_F(PropSaveTest, AMissingFileLoadsEmpty)
{
    // Filled beforehand, so an empty text afterwards shows that loading a missing file discards
    // the old content. Saving to such a path throws instead.
    m_file.SetText(QStringLiteral("[a]\r\nb=1\r\n"));
    m_file.LoadFromFile(QStringLiteral("/nonexistent/settings.ini"));
    EXPECT_TRUE(m_file.Text().isEmpty());
    EXPECT_THROW(m_file.SaveToFile(QStringLiteral("/nonexistent/settings.ini")), EFCreateError);
}

} // namespace
