#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "loader/option_file.h"
#include "setup/menu_tables.h"

namespace kalvero::setup {

// What BLASTER or ULTRASND gave: the values and their 1-based positions in
// PortMenu, IrqMenu and DmaMenu (0 when a value is in none).
struct DetectedCard {
  uint16_t port = 0;
  uint8_t irq = 0;
  uint8_t dma = 0;
  uint16_t portIndex = 0;
  uint16_t irqIndex = 0;
  uint16_t dmaIndex = 0;
};

// An option menu as it opens: its rows, the cursor and the ticked value.
struct OptionMenu {
  std::span<const MenuEntry> entries;
  uint16_t cursor = 1;
  uint16_t tickedValue = 0;
};

// The sound device and its settings, the rules that tie them together, the
// detection from the environment and the status line texts.  The FREQUENCY
// and DMA CHANNEL entries of the main menu are switched by these rules.
class SoundSettings {
 public:
  static constexpr uint16_t kDefaultDevice = loader::kNoSound;
  static constexpr uint16_t kDefaultFrequency = 16000;
  static constexpr uint16_t kDefaultIrq = 7;
  static constexpr uint16_t kDefaultDma = 1;
  static constexpr uint16_t kDefaultPort = 544;

  // Settings read from an option file (device 0: the device line named none).
  void Take(const loader::SoundSection& section);
  // No option file: the card the environment names, if any.
  void DetectSoundCard(const std::optional<std::string>& ultrasndVariable,
                       const std::optional<std::string>& blasterVariable);
  void ParseUltrasnd(std::string_view text);
  void ParseBlaster(std::string_view text);
  void FinishLoad(MainMenuEntries& mainMenu);
  // After option menu `option` (3 to 7) returned `value` other than 255.
  void ApplyChoice(MainMenuEntries& mainMenu, uint8_t option, uint16_t value);
  void UpdateStatusText();

  OptionMenu OptionMenuFor(uint8_t option) const;
  std::string StatusLine(const MainMenuEntries& mainMenu) const;
  loader::SoundSection Section() const;

  uint16_t device = kDefaultDevice;
  uint16_t frequency = kDefaultFrequency;
  uint16_t port = kDefaultPort;
  uint16_t irq = kDefaultIrq;
  uint16_t dma = kDefaultDma;
  uint16_t deviceIndex = 1;
  uint16_t frequencyIndex = 5;
  uint16_t portIndex = 1;
  uint16_t serialPortIndex = 1;
  uint16_t irqIndex = 1;
  uint16_t dmaIndex = 1;
  bool blasterFound = false;
  bool ultrasndFound = false;
  DetectedCard blaster;
  DetectedCard ultrasnd;

  std::string deviceText;
  std::string frequencyText;
  std::string portText;
  std::string irqText;
  std::string dmaText;

 private:
  void TakeCard(const DetectedCard& card);
  // NO SOUND with its serial port and interrupt.
  void TakeNoSound();
  DetectedCard KeepCard() const;
};

}  // namespace kalvero::setup
