/*
 * Wraps TExactTime as the shell's exact-time service. The constructor builds its options from the
 * dispatcher, the clock setter the service owns, the port, the default host texts and a bridge
 * into TLogging. Configure later replaces the hosts and proxy. InstallExactTimeService stores the
 * service and a callback in TShellSubsystems that reads the settings file and calls Configure.
 * UninstallExactTimeService clears both. SystemClockResultMessage turns a SetSystemClockNow result
 * into dialog text.
 */
#include "shell/ExactTimeService.h"

#include "logging/Logging.h"
#include "platform/clocksetter/TimedatedClockSetter.h"
#include "shell/settings/IniFileKeys.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/ProxySettingsFromIni.h"

namespace {
// The hosts start as the settings keys' default texts, so the service has servers even before
// Configure runs. The log lambda casts the int level back to TLogLevel.
TExactTimeOptions ServiceOptions(IMainThreadDispatcher& dispatcher, IClockSetter* setter, uint16_t port) {
  TExactTimeOptions o;
  o.dispatcher = &dispatcher;
  o.clockSetter = setter;
  o.port = port;
  o.host1 = IniKeyDef(TIniKey::Global_TimeServerHost1).defaultText;
  o.host2 = IniKeyDef(TIniKey::Global_TimeServerHost2).defaultText;
  o.log = [](const std::string& text, int level) { TLogging::LogCurrent(text, static_cast<TLogLevel>(level)); };
  return o;
}
}  // namespace

// setter_ is declared before exact_, so it is already filled when exact_ receives setter_.get().
// That raw pointer stays valid because setter_ owns it and is destroyed after exact_.
TExactTimeService::TExactTimeService(IMainThreadDispatcher& dispatcher, std::unique_ptr<IClockSetter> setter,
                                     uint16_t port)
    : setter_(setter ? std::move(setter) : std::make_unique<TTimedatedClockSetter>()),
      exact_(ServiceOptions(dispatcher, setter_.get(), port)) {}

void TExactTimeService::SetOnCheckFinished(std::function<void()> handler) {
  // An empty handler clears OnTimeChanged instead of wrapping it, since calling an empty
  // std::function would throw std::bad_function_call.
  if (!handler) {
    exact_.OnTimeChanged = nullptr;
    return;
  }
  exact_.OnTimeChanged = [handler = std::move(handler)](TExactTime&, TDateTime, TDateTime, TDateTime, TDateTime) {
    handler();
  };
}

// Never waits on the clock's service: the user-interface thread runs this.
void TExactTimeService::SetSystemClock(TDateTime) { exact_.ApplyExactTimeLater(); }

void TExactTimeService::Configure(const std::string& host1, const std::string& host2, const TProxySettings& proxy) {
  exact_.SetHosts(host1, host2);
  exact_.SetProxySettings(proxy);
}

void InstallExactTimeService(TShellSubsystems& subsystems, TExactTimeService& service) {
  subsystems.exactTime = &service;
  // The lambda holds `service` by reference, so the service must outlive the installed callback;
  // UninstallExactTimeService clears it. The registry keeps its own proxy values unless the
  // settings file's proxy has UsesProxy set.
  subsystems.configureExactTime = [&service] {
    auto& ini = IniFileMediaManager();
    TProxySettingsRegistry proxy;
    const TProxySettings fromIni = ProxySettingsFromIni(ini.Proxy());
    if (fromIni.UsesProxy) proxy.Assign(&fromIni);
    service.Configure(ini.Global().TimeServerHost1(), ini.Global().TimeServerHost2(), proxy);
  };
}

void UninstallExactTimeService(TShellSubsystems& subsystems) {
  subsystems.exactTime = nullptr;
  subsystems.configureExactTime = nullptr;
}

TSystemClockMessage SystemClockResultMessage(uint8_t result) {
  // scSet and scNoConnection get their own texts. Every other result falls to the generic text,
  // flagged as an error.
  switch (result) {
    case scSet:
      return {"Systemzeit wurde erfolgreich aktualisiert.", false};
    case scNoConnection:
      return {"Aktualisierung der Systemzeit fehlgeschlagen:\r\nDie Verbindung zum Zeitserver konnte nicht "
              "hergestellt werden.",
              true};
    default:
      return {"Während der Aktualisierung der Systemzeit ist ein Fehler aufgetreten.", true};
  }
}
