#pragma once
// The data server's in-memory programme data: categories, channels, one
// telecast list per channel and TV day, and the pictures the telecasts name.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "guidedata/TeleCasting.h"

// One-line errors of the tool; the text starts with the place (file, file:line,
// address) when there is one.
class EDataServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TListingCategory {
  int32_t id = 0;
  std::string name;
  int32_t index = 0;
};

struct TListingChannel {
  std::string id;    // a plain name (file and URL part)
  std::string name;  // display name
  int32_t index = 0;
  std::vector<int32_t> categories;  // a channel may sit in several
};

class TListing {
 public:
  std::vector<TListingCategory> categories;
  std::vector<TListingChannel> channels;
  // Picture name -> file bytes.
  std::map<std::string, std::string> pictures;

  // The telecasts of a channel on a TV day (created empty when missing).
  TTeleCastingList& Day(const std::string& channelID, TDateTime day);
  // None when the channel has no data for that day.
  const TTeleCastingList* FindDay(const std::string& channelID, TDateTime day) const;
  void RemoveDay(const std::string& channelID, TDateTime day);
  // (channel ID, whole day) in channel then date order.
  std::vector<std::pair<std::string, TDateTime>> ChannelDays() const;
  const TListingChannel* FindChannel(const std::string& id) const;
  size_t TelecastCount() const;

 private:
  std::map<std::pair<std::string, int32_t>, std::unique_ptr<TTeleCastingList>> FDays;
};

// The whole day of a TV day as a map key.
int32_t DayNumber(TDateTime day);
