/*
 * Produces the texts of a recommendation mail and checks what the user entered before sending.
 * PrepareRecommendation builds the caption, info, subject and editable message, either from a
 * telecast's summary or from the fixed program text ending in the home page. CheckRecommendation
 * reports the first problem in a fixed order. RecommendationRecipients and RecommendationBody turn
 * the entries into what the mailer sends. All mail texts use CR LF line ends. TEMailRecommendation
 * takes its server, user name and password from the service configuration.
 */
#include "display/recommendation/TVGuideRecommendation.h"

#include <memory>
#include <vector>

#include "core/CodePage.h"
#include "core/DateTime.h"
#include "core/StrUtils.h"
#include "core/TextWrap.h"
#include "guidedata/TeleCasting.h"
#include "shell/serviceconfig/OrvanoDat.h"

namespace {

const char* kTelecastIntro =
    "<Hier die eigene Nachricht eingeben - Beispiel:>\r\n\r\nHallo,\r\nich empfehle dir die Fernsehsendung\r\n\r\n";
const char* kClosing = "\r\nGrüße, ";
const char* kProgramText =
    "<Hier die eigene Nachricht eingeben - Beispiel:>\r\n\r\nHallo,\r\nich empfehle dir Quovix! Quovix ist eine "
    "kostenlose TV-Zeitschrift für den PC mit dem Programm von über 100 Sendern.\r\n\r\nMit Quovix können "
    "Programminformationen der nächsten sieben Tage für über 100 Sendern abgerufen werden - einschließlich des "
    "Programms für Premiere und Kabel Digital Home.\r\n\r\nAusgeklügelte Such-Optionen helfen dabei, Sendungen "
    "schnell und einfach zu finden. Und dank der Erinnerungsfunktion wird auch keine Sendung mehr verpasst: Quovix "
    "erinnert entweder per kostenloser SMS, Hinweisfenster oder Outlook-Terminen an vorgemerkte Sendungen.\r\n\r\n"
    "Außerdem kannst du direkt und unkompliziert mit Quovix bei eBay und anderen Auktionshäusern nach DVDs, "
    "Fan-Artikeln deiner Lieblingsserie und Ähnlichem suchen.\r\n\r\nQuovix ist komplett kostenlos\r\n\r\nHier "
    "kannst du das Programm runterladen:\r\n\r\n";
const char* kFooterText =
    "Diese Nachricht wurde dir zugestellt über Quovix - das Internet-Programm!\r\n\r\nQuovix ist eine kostenlose "
    "TV-Zeitschrift für den PC mit dem Programm von über 100 Sendern.\r\n\r\nAusgeklügelte Such-Optionen helfen "
    "dabei, Sendungen schnell und einfach zu finden. Und dank der Erinnerungsfunktion wird auch keine Sendung mehr "
    "verpasst: Quovix erinnert entweder per kostenloser SMS, Hinweisfenster oder Outlook-Terminen an vorgemerkte "
    "Sendungen.\r\n\r\nAußerdem kannst du direkt und unkompliziert mit Quovix bei eBay und anderen Auktionshäusern "
    "nach DVDs, Fan-Artikeln deiner Lieblingsserie und Ähnlichem suchen.\r\n\r\nQuovix ist komplett kostenlos\r\n\r\n"
    "Hier kannst du das Programm runterladen: ";

}  // namespace


std::string RecommendationSummary(const TTeleCasting& t) {
  std::string out;
  // Empty values are skipped together with their separator, and the first non-empty part gets no
  // separator: with an empty title, a subtitle "X" gives just "X".
  auto part = [&](const std::string& value, std::string_view separator) {
    if (value.empty()) return;
    if (!out.empty()) out += separator;
    out += value;
  };
  part(t.Titel(), "");
  part(t.SubtitleWithEpisode(), "\r\n");
  std::vector<std::string> when;
  // Channel, date and time range are joined by ", " into one line. A Datum() of 0 or less leaves
  // the date out.
  for (const std::string& s : {t.ChannelDisplayName(), t.Datum() > 0 ? FormatDate(t.Datum()) : std::string(),
                               t.TimeRangeText()})
    if (!s.empty()) when.push_back(s);
  part(JoinStrings(when, ", "), "\r\n\r\n");
  for (const std::string* s : {&t.Char(), &t.Ut2()}) part(*s, "\r\n\r\n");
  part(t.CastText(), "\r\n\r\n");
  for (const std::string* s : {&t.ArchivText(), &t.Hinweis()}) part(*s, "\r\n\r\n");
  return out;
}

bool IsPlausibleAddress(std::string_view a) {
  const size_t at = a.find('@');
  if (at == std::string_view::npos || at + 1 >= a.size()) return false;
  const size_t dot = a.find('.', at);
  return dot != std::string_view::npos && dot + 1 < a.size();
}

TRecommendationTexts PrepareRecommendation(const TTeleCasting* telecast, const std::string& homePage) {
  TRecommendationTexts r;
  std::string message;
  if (telecast != nullptr) {
    r.Caption = "Sendung empfehlen";
    r.Info = "Eigenen Kommentar ergänzen und die Sendung Freunden und Bekannten empfehlen:";
    r.Subject = "Ich empfehle dir die Sendung \"" + telecast->Titel() + "\"";
    // Intro, summary and closing are wrapped separately and joined by blank lines. The summary
    // gets 2 as WrapText's second argument, the other two get 0.
    message = WrapText(kTelecastIntro, 0) + "\r\n\r\n" + WrapText(RecommendationSummary(*telecast), 2) +
              "\r\n\r\n" + WrapText(kClosing, 0);
  } else {
    r.Caption = "Programm weiterempfehlen";
    r.Info = "Nachricht schreiben und Quovix Freunden und Bekannten weiterempfehlen:";
    r.Subject = "Ich empfehle dir Quovix! ;-)";
    // The home page is wrapped together with the fixed text, followed by the closing line.
    message = WrapText(std::string(kProgramText) + homePage + "\r\n\r\nGrüße, ", 0);
  }
  // Both kinds of message pass through CollapseBlankLines before they are stored.
  r.Message = CollapseBlankLines(message);
  return r;
}

std::string RecommendationFooter(const std::string& homePage) {
  return CollapseBlankLines(WrapText(std::string(kFooterText) + homePage, 0));
}

std::optional<TRecommendationProblem> CheckRecommendation(const TRecommendationEntries& e) {
  using F = TRecommendationField;
  // The checks run in this order, so with every field empty the name is reported. Address formats
  // are checked only once all required fields are filled.
  if (Trim(e.SenderName).empty()) return TRecommendationProblem{F::Name, "Bitte geben Sie Ihren Namen an."};
  if (Trim(e.SenderAddress).empty())
    return TRecommendationProblem{F::SenderAddress, "Bitte geben Sie Ihre E-Mail Adresse an."};
  if (Trim(e.Receivers[0]).empty())
    return TRecommendationProblem{F::Receiver1, "Bitte geben Sie mindestens eine Empfänger E-Mail Adresse an."};
  if (Trim(e.Message).empty())
    return TRecommendationProblem{F::Message, "Bitte geben Sie den in der E-Mail zu versendenden Text ein."};
  const F fields[] = {F::Receiver1, F::Receiver2, F::Receiver3};
  for (int k = 0; k < kMaxRecommendationReceivers; ++k) {
    const std::string r = Trim(e.Receivers[k]);
    // Receivers 2 and 3 may be empty. Receiver 1 cannot be empty here because of the earlier
    // check.
    if (k > 0 && r.empty()) continue;
    // An address must pass both the local shape check and TEMail's IsSendableAddress. SelectText
    // is set so the window selects the bad address.
    if (!IsPlausibleAddress(r) || !IsSendableAddress(r))
      return TRecommendationProblem{fields[k], "Bitte überprüfen Sie die markierte E-Mail-Adresse.", true};
  }
  // The own address goes into the mail's sender line: it must be one as well.
  if (!IsPlausibleAddress(Trim(e.SenderAddress)) || !IsSendableAddress(Trim(e.SenderAddress)))
    return TRecommendationProblem{F::SenderAddress, "Bitte überprüfen Sie die markierte E-Mail-Adresse.", true};
  return std::nullopt;
}

std::string RecommendationRecipients(const TRecommendationEntries& e) {
  std::vector<std::string> list;
  for (const std::string& r : e.Receivers)
    if (!Trim(r).empty()) list.push_back(Trim(r));
  std::string joined = JoinStrings(list, ",");
  // Capped at kMaxRecommendationReceivers, which is 3.
  TEMail::LimitRecipients(joined, kMaxRecommendationReceivers);
  return joined;
}

std::string RecommendationBody(const std::string& message, bool forTelecast, const std::string& homePage) {
  // A program recommendation goes out as typed. A telecast one also gets a blank line, the
  // signature separator "-- " and the footer.
  if (!forTelecast) return message;
  return message + "\r\n\r\n-- \r\n" + RecommendationFooter(homePage);
}

std::string MessageAfterNameLeft(const std::string& message, const std::string& prepared, const std::string& name) {
  // Trimmed comparison, so extra blank lines around the text still count as unchanged. An empty
  // name appends nothing.
  if (Trim(name).empty() || Trim(message) != Trim(prepared)) return message;
  return message + "\r\n" + name;
}

void TEMailRecommendation::GetServerSettings(std::string& host, std::string& userName, std::string& password) const {
  std::unique_ptr<TOrvanoDat> dat;
  // LoadServiceConfiguration fills `dat`, and all three settings are read from its
  // EMailRecommendation part.
  LoadServiceConfiguration(dat);
  host = dat->EMailRecommendation().MailServer;
  userName = dat->EMailRecommendation().UserName;
  password = dat->EMailRecommendation().Password;
}
