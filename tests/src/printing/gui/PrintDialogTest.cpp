/*
 * Tests the print dialog and its progress window in-process with real Qt widgets. Each test builds
 * its channel tree from PrintTestTree and its programme data from PrintTestDay, then drives the
 * dialog through its checkboxes, spin box, MarkAll and Print. The fixture points the program path
 * at a fresh folder, so the page lands in that folder's "data" subfolder; the ini manager is
 * created after the path moves and freed before it is restored. main creates the QApplication
 * before any test builds a widget, and uses the offscreen platform when there is no display.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include "display/sidebar/ChannelTreeView.h"
#include <cstdlib>
#include <fstream>
#include <future>

#include "core/FileUtils.h"
#include "printing/FormOrvanoTVGuidePrint.h"
#include "printing/PrintTestData.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {

// Categories: the favourites (empty, dropped), "Öffentliche" with c1..c3 (c2
// not marked), and an empty one (dropped).
std::shared_ptr<TTVGuideChannelData> DialogTree() {
  auto tree = PrintTestTree({"c1", "c2", "c3"});
  // Index 1 is the category after the favourites. The ampersand checks that the tree shows the
  // name literally.
  tree->Root().Items(1)->NAME = "Öffentliche & Co";
  // Only c1 and c3 start marked, which is why the dialog first counts 2.
  tree->Root().Items(1)->channels.Items(1)->ACTIVE = false;
  // ID 7 gets no channels, so the dialog must drop it like the empty favourites.
  auto empty = std::make_unique<TRecTVGuideChannelCategory>();
  empty->ID = 7;
  empty->NAME = "Leer";
  tree->Root().Add(std::move(empty));
  return tree;
}

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("quovix-printdlg-", dir));
    // Restored in TearDown, so later tests see the original program path.
    saved = ProgramFilePath();
    SetProgramFilePath((dir / "Quovix").string());
    CreateIniFileMediaManager();
    // The fixture owns the days. inputs.Days only points into them, which is why the print test
    // can reset them while the dialog lives.
    days = PrintTestDay(3);
    inputs.Days = days.get();
    inputs.CategoryID = 1;
    inputs.Date = TestDay();
    inputs.HomePage = "http://www.quovix.example/";
  }
  void TearDown() override {
    FreeIniFileMediaManager();
    SetProgramFilePath(saved);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::string saved;
  std::shared_ptr<TDaysChannels> days;
  TPrintDialogInputs inputs;
};

TEST_F(PrintDialog, MarksTimeBoxesAndOkRule) {
  // The starting state is one row, expanded, 2 marked, 4 columns and every time row checked.
  TfrmOrvanoTVGuidePrint dlg(nullptr, DialogTree(), inputs);
  EXPECT_EQ(dlg.windowTitle(), "Programm drucken");
  QAbstractItemModel* model = dlg.vstTVGuideChannels->model();
  ASSERT_EQ(model->rowCount(), 1);  // empty categories are gone
  EXPECT_EQ(model->index(0, 0).data().toString(), "Öffentliche & Co");
  EXPECT_TRUE(dlg.vstTVGuideChannels->isExpanded(model->index(0, 0)));
  EXPECT_EQ(dlg.lblMarked->text(), "2 markiert");
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  EXPECT_EQ(dlg.edtColumns->value(), 4);
  EXPECT_EQ(dlg.cbAll->checkState(), Qt::Checked);

  // Every time row starts checked, so this unchecks one and leaves the "all" box partial.
  dlg.cbTimes[1]->click();
  EXPECT_EQ(dlg.cbAll->checkState(), Qt::PartiallyChecked);
  dlg.cbAll->click();  // greyed -> all five
  EXPECT_EQ(dlg.CheckedRows(), kAllRows);
  dlg.cbAll->click();  // checked -> none
  EXPECT_EQ(dlg.CheckedRows(), 0);
  EXPECT_EQ(dlg.cbAll->checkState(), Qt::Unchecked);
  // OK needs at least one time row as well as one marked channel.
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  dlg.cbTimes[0]->click();
  EXPECT_TRUE(dlg.btnOK->isEnabled());

  // Here the reverse holds: a time row is checked but no channel is, and OK goes off again. On
  // this tree MarkAll(1) unmarks everything and MarkAll(2) marks all three.
  dlg.MarkAll(1);
  EXPECT_EQ(dlg.lblMarked->text(), "0 markiert");
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  dlg.MarkAll(2);
  EXPECT_EQ(dlg.lblMarked->text(), "3 markiert");
  // Unchecking the first channel through the model, rather than through MarkAll, must also update
  // the count.
  model->setData(model->index(0, 0, model->index(0, 0)), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(dlg.lblMarked->text(), "2 markiert");
}

TEST_F(PrintDialog, ChannelMarkedTwiceCountsOnce) {
  auto tree = DialogTree();
  auto favourite = std::make_unique<TRecTVGuideChannel>();
  favourite->ID = "C1";  // the same channel among the favourites
  // -4711 is the favourites category. Once it holds a channel it is no longer dropped.
  tree->FindCategory(-4711)->channels.Add(std::move(favourite));
  TfrmOrvanoTVGuidePrint dlg(nullptr, tree, inputs);
  // The test expects the upper-case "C1" to count as c1. Four entries can be marked, but the label
  // says 3 at most.
  EXPECT_EQ(dlg.lblMarked->text(), "2 markiert");
  dlg.MarkAll(0);
  EXPECT_EQ(dlg.lblMarked->text(), "3 markiert");
}

TEST_F(PrintDialog, OkWritesThePageOpensItInTheOwnBrowserAndStoresTheSettings) {
  // The user's browser is a script that writes the address it got into a FIFO.
  const std::string fifo = (dir / "opened").string(), script = (dir / "browser.sh").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is opened first and without blocking. Otherwise this open would wait for a
  // writer, and the script's write would wait for a reader.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // Without a newline, the FIFO holds exactly the path compared below.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << fifo << "'\n";
  ::chmod(script.c_str(), 0755);
  IniFileMediaManager().Global().SetUseOwnBrowser(true);
  IniFileMediaManager().Global().SetActiveBrowser(script);

  // "<" and "&" in a channel name and in a title must come out escaped in the page.
  days->Day(0)->Items(0)->SetDisplayName("Sender <&>");
  days->Day(0)->Items(0)->Telecasts().Items(0)->SetTitel("A & B < C");
  TfrmOrvanoTVGuidePrint dlg(nullptr, DialogTree(), inputs);
  days.reset();  // the guide's lists go; the dialog prints from its copy
  dlg.MarkAll(0);
  dlg.edtColumns->setValue(2);
  // Time row 4 is now off, so only "0;1;2;3" can be stored.
  dlg.cbTimes[4]->click();
  dlg.Print();

  const std::string page = (dir / "data" / "quovixtvprogramm.html").string();
  EXPECT_EQ(dlg.LastPagePath, page);
  // MarkAll(0) marks three channels. At two columns per page that makes ceil(3/2) = 2 pages.
  EXPECT_EQ(dlg.LastResult.Pages, 2);
  EXPECT_EQ(ReadUntilClosed(fd), page);
  const std::string html = ReadWholeFile(page);
  EXPECT_NE(html.find("<th>Sender &lt;&amp;&gt;</th>"), std::string::npos);
  EXPECT_NE(html.find("A &amp; B &lt; C"), std::string::npos);
  EXPECT_EQ(IniFileMediaManager().TVGuide().HtmlColumnsPerPage(), 2);
  EXPECT_EQ(IniFileMediaManager().TVGuide().HtmlTimes(), "0;1;2;3");
}

TEST_F(PrintDialog, ChannelGroupEntryDoesNothingWithoutTheCategory) {
  auto tree = DialogTree();
  // No dialog is shown for a missing category: this returns at once.
  PrintChannelGroup(nullptr, *tree, TPrintDialogInputs{inputs.Days, 4242, TestDay(), ""});
  // No page file in the data folder means nothing was printed.
  EXPECT_FALSE(FileExists((dir / "data" / "quovixtvprogramm.html").string()));
}

TEST_F(PrintDialog, ProgressWindowShowsLabelsAndCancelStopsBetweenPages) {
  TfrmOrvanoTVGuidePrintProgress progress;
  EXPECT_EQ(progress.windowTitle(), "Druckfortschritt");
  EXPECT_EQ(progress.btnCancel->text(), "&Abbrechen");
  // Seven channels at three per page gives ceil(7/3) = 3 pages, with every time row.
  TPrintJob job{PrintTestDay(7), PrintTestTree(ChannelIDs(7)), TestDay(), 3, kAllRows};
  // The run starts once the user has clicked "Abbrechen": it stops after its first page.
  std::promise<void> clicked;
  // The timer fires only once Run processes events. Until then the worker blocks on the promise,
  // so cancel is already pending before the first page.
  QTimer::singleShot(0, &progress, [&] {
    progress.btnCancel->click();
    clicked.set_value();
  });
  // The folder is passed with a trailing slash.
  const TPrinterEnvironment env{(dir.string() + "/"), "", PrintTestNow()};
  const auto result = progress.Run([&](IPrintProgress& relay) {
    clicked.get_future().wait();
    return PrintRun(relay, job, env, nullptr);
  });
  EXPECT_TRUE(result.Cancelled);
  EXPECT_FALSE(progress.btnCancel->isEnabled());
  EXPECT_EQ(progress.lblPageProgress->text(), "Seite 1 von 3");
  // The run stops after page 1, which covers channels 1 to 3 of 7.
  EXPECT_EQ(progress.lblChannelProgress->text(), "Sender 3 von 7");
}

// Screenshots for a person to look at: QUOVIX_PRINT_SCREENSHOTS=<folder>.
TEST_F(PrintDialog, Screenshots) {
  const char* out = std::getenv("QUOVIX_PRINT_SCREENSHOTS");
  if (!out) GTEST_SKIP() << "QUOVIX_PRINT_SCREENSHOTS not set";
  TfrmOrvanoTVGuidePrint dlg(nullptr, DialogTree(), inputs);
  // setChecked emits no clicked signal, unlike click(), so the test calls UpdatePrintState
  // directly.
  dlg.cbTimes[0]->setChecked(false);
  dlg.UpdatePrintState();
  dlg.show();
  // This lets the shown dialog lay out and paint before grab.
  QApplication::processEvents();
  dlg.grab().save(QString(out) + "/print-dialog.png");
  TfrmOrvanoTVGuidePrintProgress progress;
  // These are sample texts only, so the progress window can be looked at without a run.
  progress.lblStatus->setText("Erstelle HTML-Seite...");
  progress.lblError->setText("2 Sender ignoriert (Programmdaten fehlen)");
  progress.lblPageProgress->setText("Seite 2 von 3");
  progress.lblChannelProgress->setText("Sender 6 von 7");
  progress.show();
  QApplication::processEvents();
  progress.grab().save(QString(out) + "/print-progress.png");
}

}  // namespace

int main(int argc, char** argv) {
  // An explicit platform or display always wins.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The QApplication must exist before InitGoogleTest runs the tests, because the tests build
  // widgets.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
