#pragma once
// The content of one channel file, and the lists that group channels by day.
#include <memory>
#include <string>
#include <string_view>

#include "guidedata/TeleCasting.h"
#include "lists/LstBase.h"

class TChannel {
 public:
  TChannel() = default;
  virtual ~TChannel() = default;
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;

  // "sendername" of the file.
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  // "sendedatum" as stored.
  const std::string& DateText() const { return FDateText; }
  void SetDateText(std::string value) { FDateText = std::move(value); }
  // Also becomes the sendername of every telecast of the channel.
  void SetDisplayName(std::string value);
  // The display name unless blank, else the name.
  std::string DisplayName() const;
  TTeleCastingList& Telecasts() { return FTelecasts; }
  const TTeleCastingList& Telecasts() const { return FTelecasts; }

 private:
  std::string FName;
  std::string FDateText;
  std::string FDisplayName;
  TTeleCastingList FTelecasts;
};

class TChannelsList : public TLstOf<TChannel> {
 public:
  using TLstOf<TChannel>::Add;
};

class TDaysChannels : public TLstOf<TChannelsList> {
 public:
  // Takes the list over; asserts that one is given.
  TChannelsList* AddDay(std::unique_ptr<TChannelsList> channels);
  TChannelsList* Day(int index) const { return Items(index); }
  int DayCount() const { return Count(); }
};

// A picture as the window code holds it; the data model only owns it.
class TChannelPicture {
 public:
  virtual ~TChannelPicture() = default;
};

class TImageChannel {
 public:
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  TChannelPicture* Picture() const { return FPicture.get(); }
  void SetPicture(std::unique_ptr<TChannelPicture> picture) { FPicture = std::move(picture); }

 private:
  std::string FName;
  std::unique_ptr<TChannelPicture> FPicture;
};

class TImageChannelList : public TLstOf<TImageChannel> {
 public:
  using TLstOf<TImageChannel>::Add;
  // ASCII letters without regard to case; -1 when absent.
  int IndexOfName(std::string_view name) const;
};
