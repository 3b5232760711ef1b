/*
 * Carries out SMS and e-mail reminder requests for a note, reading the service configuration fresh
 * through the injected dependencies on each call. Every public method first reads the
 * configuration through Config, builds its request, and then hands the transfer to the user
 * interface's RunCall. RunCall runs it on a worker behind a progress window. Results come back as
 * messages to the user, a log entry for SMS, and, for e-mail jobs, the note's ExternalId.
 * AddMailJob stores the server's trigger id in the note, and DeleteMailJob sends that id and
 * clears it.
 */
#include "reminders/ReminderNotifyService.h"

#include <exception>

#include "core/Format.h"
#include "core/StrUtils.h"
#include "exacttime/TimeZoneUtils.h"

namespace {

// "Class: message" of an exception, as the user sees it.
std::string ExceptionText(const std::exception_ptr& error) {
  // Rethrowing is how the stored exception's type is recovered; EInternetIndyException is tried
  // first so that transfer failures get their own label.
  try {
    std::rethrow_exception(error);
  } catch (const EInternetIndyException& e) {
    return "EInternetIndyException: " + Trim(e.what());
  } catch (const std::exception& e) {
    return "Exception: " + Trim(e.what());
  } catch (...) {
    // Anything thrown that is not a std::exception has no message, so a fixed text is shown.
    return "Exception: unbekannter Fehler";
  }
}

}  // namespace

bool TReminderNotifyService::Config(TNotifyServiceConfig& out) const {
  // With no config source, Offers reports nothing and every other public method returns false.
  if (!deps_.config) return false;
  try {
    out = deps_.config();
    return true;
  } catch (const std::exception& e) {
    Log(std::string("Benachrichtigungsdienst: ") + e.what(), llWarning);
    return false;
  }
}

void TReminderNotifyService::Log(const std::string& text, TLogLevel level) const {
  if (deps_.log) deps_.log(text, level);
}

bool TReminderNotifyService::Offers(uint8_t kind) const {
  TNotifyServiceConfig c;
  if (!Config(c)) return false;
  // Settings that are only whitespace count as unset, and any kind other than SMS or e-mail is
  // never offered.
  if (kind == rkSms) return !Trim(c.SmsServer).empty();
  if (kind == rkEMail) return !Trim(c.AddJob).empty() && !Trim(c.RemoveJob).empty();
  return false;
}

std::string TReminderNotifyService::SmsResultText(TSMSResult result) {
  switch (result) {
    case smsJobCreated:
      return "Der Aufruf war erfolgreich. Sie werden zum gewünschten Zeitpunkt durch eine SMS benachrichtigt.";
    case smsDailyLimit:
      return "Ihr Tageslimit für das Versenden von SMS-Erinnerungen ist überschritten!";
    case smsNoNumber:
      return "Bitte geben Sie Ihre Mobilnummer unter \"Einstellungen | TV Programm | Sonstiges\" an, damit Sie die SMS "
             "Erinnerungsfunktion in dieser Anwendung nutzen können.";
    // This result has no text because RegisterSms shows the registration dialog for it instead and
    // returns before asking for one.
    case smsNotRegistered:
      return {};
    case smsUnreachable:
      return "Der Service ist momentan nicht zu erreichen! Sollte das Problem wiederholt auftreten, wenden Sie sich "
             "bitte an den Support.";
    // smsNotCreated shares the default branch, so any value outside the enum also gets the generic
    // failure text.
    case smsNotCreated:
    default:
      return "Fehler bei der Auftragserstellung! Sollte der Fehler wiederholt auftreten, wenden Sie sich bitte an den "
             "Support!";
  }
}

bool TReminderNotifyService::RegisterSms(TOrvanoReminderNote& note, bool silent) {
  TNotifyServiceConfig c;
  // The UI is required even when silent is set, because the send runs only through RunCall.
  if (!Config(c) || !deps_.ui) return false;
  TSMSHttpCall call(c.SmsAccount, c.SmsServer);
  if (deps_.proxy) call.Proxy = deps_.proxy();
  // The note holds local time, while Send takes UTC and writes it back as local time itself.
  const TDateTime due = TimeZoneUtils().LocalToUtc(note.RemindTime);
  // CR LF pairs become blanks so that the body is one line; a lone CR or LF is left unchanged.
  const std::string body = ReplaceAll(note.Text, "\r\n", " ");
  const std::string number = deps_.mobileNumber ? deps_.mobileNumber() : std::string();
  TSMSResult result = smsNotCreated;
  // A blank number skips the transfer entirely and reports smsNoNumber, whose text asks the user
  // to enter one.
  if (Trim(number).empty()) {
    result = smsNoNumber;  // nothing to send
  } else if (!deps_.ui->RunCall("Die SMS-Erinnerung wird eingerichtet...", [&](const TCancelHook& cancelled) {
               call.Cancelled = cancelled;
               result = call.Send(body, number, due);
             })) {
    // When the wait is ended, nothing is logged or shown.
    return false;  // the user ended the wait
  }
  // The address without its hash, so the key's effect never reaches the log.
  Log("SMS-Erinnerung: Ergebnis " + std::to_string(static_cast<int>(result)), llInfo);
  // For this result no result message is shown. The page opens only when the user confirms and a
  // registration page is configured, and the call counts as failed either way.
  if (result == smsNotRegistered) {
    if (deps_.ui->AskSmsRegistration() && !Trim(c.SmsRegisterPage).empty()) deps_.ui->OpenPage(Trim(c.SmsRegisterPage));
    return false;
  }
  std::string text = SmsResultText(result);
  // A non-empty explanation is set off from the headline by a blank line (CR LF CR LF).
  if (!Trim(text).empty()) text = "\r\n\r\n" + text;
  text = Format(result == smsJobCreated ? "Die SMS-Erinnerung für %s (%s) wurde eingerichtet!"
                                        : "Die SMS-Erinnerung für %s (%s) ist fehlgeschlagen!",
                {note.Caption, ReminderLongDateText(note.RemindTime)}) +
         text;
  // silent suppresses only this message; the log entry and the return value stay the same. Every
  // result other than smsJobCreated is shown as an error.
  if (!silent) deps_.ui->Message(text, result != smsJobCreated);
  return result == smsJobCreated;
}

// One job call on the worker behind the wait window; false when the user ended
// the wait or the call threw (then already told), else its answer in `ok`.
bool TReminderNotifyService::RunMailCall(const std::string& text,
                                         const std::function<bool(const TCancelHook&)>& call, bool& ok) {
  // Exceptions are caught on the worker and carried back here, so they are reported after RunCall
  // returns instead of escaping the worker.
  std::exception_ptr error;
  if (!deps_.ui->RunCall(text, [&](const TCancelHook& cancelled) {
        try {
          ok = call(cancelled);
        } catch (...) {
          error = std::current_exception();
        }
      }))
    return false;
  // A cancelled wait has already returned above, so an exception from a cancelled transfer is
  // never shown.
  if (error) {
    deps_.ui->Message(ExceptionText(error), true);
    return false;
  }
  // ok holds the call's answer only when this returns true.
  return true;
}

bool TReminderNotifyService::AddMailJob(TOrvanoReminderNote& note, bool silent) {
  TNotifyServiceConfig c;
  // A missing UI or login holder makes the call fail without any message, even when silent is
  // false.
  if (!Config(c) || !deps_.ui || !deps_.login) return false;
  TRequestEMailNotificationAdd request;
  TResponseEMailNotificationAdd response;
  request.URL = c.AddJob;
  request.Sender = c.MailSender;
  if (deps_.proxy) request.Proxy = deps_.proxy();
  request.Subject = Format("Ihre Erinnerung an \"%s\" (%s, %s auf %s)",
                           {note.Caption, ReminderLongDateText(note.StartTime), FormatTime(note.StartTime),
                            note.ChannelName});
  request.RemindDate = note.RemindTime;
  request.Identifier = "P" + note.ChannelId;
  request.MessageText = EMailJobMessageText(note.Text);
  // The login comes before the transfer; a declined or blank login dialog ends the call without a
  // message.
  if (!deps_.login->GetLogIn(request.UserName, request.Password)) return false;
  bool ok = false;
  if (!RunMailCall("Die E-Mail-Erinnerung wird eingerichtet...",
                   [&](const TCancelHook& cancelled) { return TEMailNotification::AddJob(request, response, cancelled); },
                   ok))
    return false;
  if (ok) {
    // This trimmed trigger id is what DeleteMailJob later sends as TriggerId to remove the job.
    note.ExternalId = Trim(response.TriggerId);
    return true;
  }
  // silent suppresses every failure message here, and with it the clearing of the login on code
  // 410.
  if (silent) return false;
  // Code 410 is checked before 210, so a response naming both is reported as a wrong login.
  // Clearing the login sends the next GetLogIn on to the dialog, unless the stored pair still
  // reads back.
  if (response.HasCode(410)) {
    deps_.ui->Message(
        "Die E-Mail-Erinnerung konnte nicht eingerichtet werden!\r\nBenutzername und/oder Passwort sind falsch.", true);
    deps_.login->ClearLogIn();
  } else if (response.HasCode(210)) {
    deps_.ui->Message(Format("Die E-Mail-Erinnerung konnte nicht eingerichtet werden!\r\nFür die angegebene Sendung "
                             "(%s) wurde bereits eine E-Mail-Erinnerung eingerichtet.",
                             {note.Caption}),
                      true);
  } else {
    // The outer Trim removes the trailing line breaks when ErrorText is empty.
    deps_.ui->Message(Trim("Die E-Mail-Erinnerung konnte nicht eingerichtet werden!\r\nFehlermeldung:\r\n" +
                           response.ErrorText()),
                      true);
  }
  return false;
}

// Unlike AddMailJob, this method has no silent flag, so every failure is shown or logged.
bool TReminderNotifyService::DeleteMailJob(TOrvanoReminderNote& note) {
  TNotifyServiceConfig c;
  if (!Config(c) || !deps_.ui || !deps_.login) return false;
  TRequestEMailNotificationDelete request;
  TResponseEMailNotificationDelete response;
  request.URL = c.RemoveJob;
  if (deps_.proxy) request.Proxy = deps_.proxy();
  request.TriggerId = note.ExternalId;
  if (!deps_.login->GetLogIn(request.UserName, request.Password)) return false;
  bool ok = false;
  if (!RunMailCall("Die E-Mail-Erinnerung wird gelöscht...",
                   [&](const TCancelHook& cancelled) { return TEMailNotification::RemoveJob(request, response, cancelled); },
                   ok))
    return false;
  if (ok) {
    // An empty ExternalId marks the note as having no job on the server.
    note.ExternalId.clear();
    return true;
  }
  if (response.HasCode(410)) {
    deps_.ui->Message("Die E-Mail-Erinnerung konnte nicht gelöscht werden!\r\nBenutzername und/oder Passwort sind falsch.",
                      true);
    deps_.login->ClearLogIn();
    return false;
  }
  // Code 220 means the job is not on the server. It is only logged, and the note's id is cleared
  // and true returned as on success.
  if (response.HasCode(220)) {
    Log(Format("Der angegebene Job (%s) kann nicht auf dem Server gefunden werden -> Auf dem Server nicht gelöscht!",
               {note.ExternalId}),
        llError);
    note.ExternalId.clear();
    return true;
  }
  deps_.ui->Message(
      Trim("Die E-Mail-Erinnerung konnte nicht gelöscht werden!\r\nFehlermeldung:\r\n" + response.ErrorText()), true);
  return false;
}
