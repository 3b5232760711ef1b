/*
 * Builds telecasts for the guide data tests: one where every setter gets a value that is not its
 * default, and one with only start, end, duration, date, aid, sender and title set. The full one
 * lets save and load round trips notice a field that is lost; the plain one is what the guide
 * tests stack into channels by start time.
 */
#pragma once
// Telecasts and channels for the guide data tests.
#include <memory>
#include <string>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"

// Every field holds a value that is not its default; texts carry umlauts and
// characters that need escaping.
inline std::unique_ptr<TTeleCasting> FullTeleCasting() {
  // Each call returns a new owned object, so tests can move it into an owning list.
  auto t = std::make_unique<TTeleCasting>();
  t->SetAid("A1001");
  t->SetSid("S77");
  t->SetSender("ARD");
  t->SetSenderName("Das Erste");
  t->SetDatum(EncodeDate(2026, 12, 3));
  t->SetOt("The Öresund Bridge");
  t->SetZeit(EncodeDateTime(2026, 12, 3, 20, 15, 0));
  // The start and end offsets have opposite signs, so a save that swaps or drops a sign no longer
  // compares equal.
  t->SetZeitOffset(60);
  t->SetVps("20:14");
  t->SetEndZeit(EncodeDateTime(2026, 12, 3, 21, 45, 30));
  t->SetEndZeitOffset(-60);
  t->SetBisZeit(EncodeDate(2026, 12, 4));
  t->SetBisOffset(120);
  t->SetDauerMin(90);
  t->SetTitel("Tatort: Schüsse & <Geständnisse>");
  t->SetKurzTitel("Tatort");
  t->SetZTitel("Krimi \"extra\"");
  t->SetUt("Die Brücke");
  t->SetUt2("Zweiter Untertitel");
  t->SetFolge("1123");
  t->SetCharakter("Kriminalfilm");
  t->SetChar("Krimi");
  t->SetLand("D");
  t->SetJahr("2026");
  t->SetOtEpis("The Bridge");
  t->SetFortsetzung("Fortsetzung folgt");
  t->SetReg("Jörg Müller");
  t->SetBuch("Anna Weiß");
  t->SetAutor("Peter Groß");
  t->SetMusik("Kläre Bach");
  t->SetInterpret("Die Ärzte");
  t->SetMod("Max Möller");
  t->SetKommentar("Kommentar");
  t->SetLive(true);
  t->SetWh(true);
  t->SetHinweis("Hinweis für Hörgeschädigte");
  t->SetArchivText("Kommissarin Lüders ermittelt in Köln. Ein Fall über 5 € und mehr.");
  t->SetArchivZitat("\"Zitat\"");
  t->SetBild("tatort1123.jpg");
  t->SetStereo(true);
  t->SetDolby(true);
  t->SetDolbyDig(true);
  t->SetSw(true);
  t->SetBreit(true);
  t->SetHdtv(true);
  t->SetTipp("Tipp");
  t->SetWertung("***");
  t->SetKategorie("Spielfilm");
  t->SetSelektion("Highlight");
  t->SetSelektion2("Prime");
  // The actors are owned by the telecast's actor list once added.
  t->Actors().Add(std::make_unique<TTeleCastingActor>("Kommissarin", "Ulrike Fröhlich"));
  t->Actors().Add(std::make_unique<TTeleCastingActor>("Täter", "Björn Öz"));
  return t;
}

// Only what the data service always sends.
inline std::unique_ptr<TTeleCasting> PlainTeleCasting(const std::string& aid, TDateTime start, int minutes) {
  auto t = std::make_unique<TTeleCasting>();
  t->SetAid(aid);
  t->SetSender("ARD");
  // DateOf drops the time of day, so the date field and the start stay consistent for any start
  // passed in.
  t->SetDatum(DateOf(start));
  t->SetZeit(start);
  // The end is derived from the start: with minutes 30 it is start plus 30 times kOneMinute, and
  // the duration field holds the same 30.
  t->SetEndZeit(start + minutes * kOneMinute);
  t->SetDauerMin(minutes);
  t->SetTitel("Tagesschau");
  return t;
}
