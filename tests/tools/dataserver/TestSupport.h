#pragma once
#include <set>
#include <string>

#include "dataserver/Listing.h"

// A fresh folder removed with everything in it at the end.
class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }
  std::set<std::string> Names() const;

 private:
  std::string FPath;
};

// Local times in the tests are Berlin's, whatever the machine says.
void UseBerlinTime();

// One line per telecast with the fields the guide shows, for comparing listings
// whose channel identifiers differ.
std::string Projection(const TTeleCasting& t);
std::string FixturePath(const std::string& name);
