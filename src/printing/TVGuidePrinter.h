#pragma once
// The printers: they turn the programme view's cells into HTML and wrap the
// exported tables in a page built from three templates the user may replace.
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"

class TTVGuideDayLayout;

// Where the printer finds its templates and what it puts in the header.
struct TPrinterEnvironment {
  std::string ProgramFolder;  // with a trailing "/"
  std::string HomePage;       // the product's home page; may be empty
  TDateTime Now = 0;          // "generiert am ... um ..."
};

class TTVGuidePrinterBase;
// The one printer that exists, or none.
TTVGuidePrinterBase* CurrentPrinter();

class TTVGuidePrinterBase {
 public:
  TTVGuidePrinterBase();
  virtual ~TTVGuidePrinterBase();
  TTVGuidePrinterBase(const TTVGuidePrinterBase&) = delete;
  TTVGuidePrinterBase& operator=(const TTVGuidePrinterBase&) = delete;

  // mode -1: a complete table (the daily tip); 0: rows for a time-line cell.
  virtual std::string TeleCastingToHTML(const TTeleCasting* telecast, int mode) = 0;
  // telecasts: the cell's list or none; column 0 is the time column; rowNumber
  // 0 is the daily-tip row.
  virtual std::string CellText(const std::vector<TTeleCasting*>* telecasts, int column, int clockIndex,
                               int rowNumber) = 0;
  // The trimmed CellText appended to `out`; the export's path, which a printer
  // may take without a text of its own per cell.
  virtual void AppendCellText(std::string& out, const std::vector<TTeleCasting*>* telecasts, int column,
                              int clockIndex, int rowNumber);
};

inline constexpr const char* kStylesheetFile = "data/tvguideprintstandardstylesheet.txt";
inline constexpr const char* kPageTemplateFile = "data/tvguideprintstandardtemplate.txt";
inline constexpr const char* kTeleCastingTemplateFile = "data/tvguideprintstandardtelecasting.txt";
inline constexpr const char* kPrintPageFile = "data/quovixtvprogramm.html";

std::string DefaultStylesheet();
std::string DefaultPageTemplate();
std::string DefaultTeleCastingTemplate();

// A page file could not be written; the message is German and names the path.
class EPrintPageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTVGuidePrinterStandardHTML : public TTVGuidePrinterBase {
 public:
  explicit TTVGuidePrinterStandardHTML(TPrinterEnvironment environment);

  std::string TeleCastingToHTML(const TTeleCasting* telecast, int mode) override;
  std::string CellText(const std::vector<TTeleCasting*>* telecasts, int column, int clockIndex,
                       int rowNumber) override;
  void AppendCellText(std::string& out, const std::vector<TTeleCasting*>* telecasts, int column, int clockIndex,
                      int rowNumber) override;
  virtual void LoadTemplates();
  virtual std::string PostProcessTable(std::string_view table, bool pageBreak);
  virtual std::string BuildPage(std::string_view tables, TDateTime date);
  // Writes the page; returns its path. Throws EPrintPageError.
  virtual std::string SavePage(std::string_view page);
  // SavePage, then the browser. Throws EPrintPageError.
  virtual void SaveAndOpen(std::string_view page);

  // The page without its tables: BuildPage(tables, date) is Before, the tables
  // and After, trimmed. A template without a body placeholder has no place for
  // the tables (HasBody false).
  struct TPageFrame {
    std::string Before, After;
    bool HasBody = false;
  };
  TPageFrame PageFrame(TDateTime date) const;

  std::string SetTitle(std::string_view page, TDateTime date) const;
  std::string BuildHeader(TDateTime date) const;

  // Each list's text: its lines, each ended by CR LF.
  const std::string& Stylesheet() const { return FStylesheet; }
  const std::string& PageTemplate() const { return FPageTemplate; }
  const std::string& TeleCastingTemplate() const { return FTeleCastingTemplate; }
  std::string PagePath() const { return FEnvironment.ProgramFolder + kPrintPageFile; }

 private:
  TPrinterEnvironment FEnvironment;
  std::string FStylesheet, FPageTemplate, FTeleCastingTemplate;
  // The telecast template in its row, line breaks as blanks, split at its
  // placeholders once, so a telecast is written without searching.
  struct TRowPart {
    std::string Text;  // markup, or empty for a placeholder
    int Field = -1;    // -1 markup; 0 time, 1 title, 2 subtitle
  };
  std::vector<TRowPart> FTeleCastingRow;
  void AppendTeleCastingRow(std::string& out, const TTeleCasting& telecast) const;
};

// The programme view's table export: a style element, then the table of the
// layout's columns and rows, every cell's text asked of `printer` and put in
// unchanged; captions are escaped. Lines end with CR LF.
std::string ExportTableHTML(const TTVGuideDayLayout& layout, TTVGuidePrinterBase& printer);

// "Montag, 14. Dezember 2026".
std::string LongDateText(TDateTime date);
