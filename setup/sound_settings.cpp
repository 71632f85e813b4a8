/*
 * Keeps the sound settings and their menu positions in step. Values come from an option file
 * through Take or from the environment through DetectSoundCard; FinishLoad must follow either one,
 * to derive the positions, the main menu switches and the status texts. After that, OptionMenuFor
 * supplies each option menu and ApplyChoice stores what it returned, with UpdateStatusText called
 * afterwards to renew the texts. Positions are 1-based and must stay within their tables, because
 * the texts are looked up at position minus 1.
 */
#include "setup/sound_settings.h"

namespace kalvero::setup {

namespace {

constexpr uint16_t kSoundBlaster = 5;
constexpr uint16_t kGusFrequency = 44000;
constexpr uint16_t kGusFrequencyIndex = 12;
constexpr uint16_t kCom1 = 1016;

// Used when a device is chosen and the environment named no such card.
constexpr DetectedCard kBlasterFallback{544, 7, 1, 3, 6, 2};
// The last three numbers are the table positions of the first three and must change with them:
// port 576 is row 5 of PortMenu, interrupt 11 row 10 of IrqMenu, DMA channel 5 row 4 of DmaMenu.
constexpr DetectedCard kUltrasndFallback{576, 11, 5, 5, 10, 4};
constexpr uint16_t kSerialPortIrq = 4;
constexpr uint16_t kSerialPortIrqIndex = 3;
constexpr uint16_t kSerialPortDma = 1;

// Decimal digits as the variables are read: any other character counts as
// its code minus 48.
int DecimalDigit(char c) {
  return c - '0';
}

// Ports are hexadecimal; A to F count in either case.
int HexDigit(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - '0';
}

// Appends one digit to the number read so far: "220" goes 2, 34, 544. The result is cut to 16
// bits, so only the last four digits count.
uint16_t Hex(uint16_t value, char c) {
  return static_cast<uint16_t>(value * 16 + HexDigit(c));
}
uint16_t Decimal(uint16_t value, char c) {
  return static_cast<uint16_t>(value * 10 + DecimalDigit(c));
}

// Reads the characters of one field up to `separator` (or the end) and steps
// over the separator.
template <typename Digit>
void ReadField(std::string_view text, size_t& i, char separator, Digit digit) {
  for (; i < text.size() && text[i] != separator; ++i) digit(text[i]);
  if (i < text.size()) ++i;
}

// A variable that is set but empty counts as missing, so an empty ULTRASND still lets BLASTER be
// read.
bool IsSet(const std::optional<std::string>& variable) {
  return variable && !variable->empty();
}

// A value in no table leaves the index alone; storing the 0 from PositionOf would break the
// lookups at index minus 1.
void SetIndex(uint16_t& index, std::span<const MenuEntry> table, uint16_t value) {
  if (const uint16_t position = PositionOf(table, value)) index = position;
}

void EnableRateAndDma(MainMenuEntries& mainMenu, bool enabled) {
  mainMenu[MainMenuSlot(kFrequency)].enabled = enabled;
  mainMenu[MainMenuSlot(kDmaChannel)].enabled = enabled;
}

}  // namespace

void SoundSettings::Take(const loader::SoundSection& section) {
  device = section.device;
  irq = section.irq;
  port = section.port;
  dma = section.dma;
  frequency = section.frequency;
  // A device line that names no device: read as a NO SOUND line, whose port
  // and interrupt then follow that device's rules, not the file.
  if (!loader::IsDevice(device)) TakeNoSound();
}

// DMA channel and frequency keep their values, as this device shows neither; portIndex also stays,
// since NO SOUND uses serialPortIndex instead.
void SoundSettings::TakeNoSound() {
  device = loader::kNoSound;
  port = kCom1;
  serialPortIndex = 1;
  irq = kSerialPortIrq;
  irqIndex = kSerialPortIrqIndex;
}

loader::SoundSection SoundSettings::Section() const {
  return {.device = device, .irq = irq, .port = port, .dma = dma, .frequency = frequency};
}

void SoundSettings::DetectSoundCard(const std::optional<std::string>& ultrasndVariable,
                                    const std::optional<std::string>& blasterVariable) {
  // ULTRASND wins when both are set. BLASTER is then not parsed, so choosing a Sound Blaster later
  // takes the fallback card.
  if (IsSet(ultrasndVariable)) {
    ParseUltrasnd(*ultrasndVariable);
  } else if (IsSet(blasterVariable)) {
    ParseBlaster(*blasterVariable);
  } else {
    port = kCom1;
    irq = kSerialPortIrq;
    dma = kSerialPortDma;
  }
}

// Records the values just parsed, so that choosing this kind of card later in the menu brings them
// back even after other choices have overwritten the current ones.
DetectedCard SoundSettings::KeepCard() const {
  DetectedCard card;
  card.port = port;
  card.irq = static_cast<uint8_t>(irq);
  card.dma = static_cast<uint8_t>(dma);
  card.portIndex = PositionOf(PortMenu, card.port);
  card.irqIndex = PositionOf(IrqMenu, card.irq);
  card.dmaIndex = PositionOf(DmaMenu, card.dma);
  return card;
}

void SoundSettings::ParseUltrasnd(std::string_view text) {
  // "port,dma,dma2,irq,irq2": the second DMA channel and interrupt are not used.
  device = loader::kGravisUltrasound;
  // Cleared first because each digit is added to what the field already holds. "240,5,5,11,5"
  // gives port 576, DMA channel 5 and interrupt 11.
  port = irq = dma = 0;
  size_t i = 0;
  ReadField(text, i, ',', [this](char c) { port = Hex(port, c); });
  ReadField(text, i, ',', [this](char c) { dma = Decimal(dma, c); });
  ReadField(text, i, ',', [](char) {});
  ReadField(text, i, ',', [this](char c) { irq = Decimal(irq, c); });
  ultrasndFound = true;
  ultrasnd = KeepCard();
}

void SoundSettings::ParseBlaster(std::string_view text) {
  device = kSoundBlaster;
  port = irq = dma = 0;
  // Items are split by any run of blanks or tabs, and their letters taken in
  // either case, as people write the variable.
  auto separator = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    // The first character of an item names it and the rest are its digits: "A220 I7 D1" gives port
    // 544, interrupt 7 and DMA channel 1. Items with other letters, such as "T4", are skipped
    // whole.
    const char letter = text[i++];
    for (; i < text.size() && !separator(text[i]); ++i) {
      const char c = text[i];
      switch (letter) {
        case 'A':
        case 'a':
          port = Hex(port, c);
          break;
        case 'D':
        case 'd':
          dma = Decimal(dma, c);
          break;
        case 'I':
        case 'i':
          irq = Decimal(irq, c);
          break;
        default:
          break;  // read and dropped
      }
    }
  }
  blasterFound = true;
  blaster = KeepCard();
}

void SoundSettings::FinishLoad(MainMenuEntries& mainMenu) {
  // Only switches the two entries off; for other devices they stay as the caller's menu has them,
  // enabled from the start.
  if (device == loader::kGravisUltrasound || device == loader::kNoSound) {
    EnableRateAndDma(mainMenu, false);
  }
  if (device == loader::kGravisUltrasound) frequency = kGusFrequency;
  // DeviceMenu lists the values 1 to 8 in order, so a device number is also its row.
  deviceIndex = device;
  SetIndex(frequencyIndex, FrequencyMenu, frequency);
  SetIndex(portIndex, PortMenu, port);
  // The serial port too, or a COM2 read back would show as COM1.
  SetIndex(serialPortIndex, SerialPortMenu, port);
  SetIndex(irqIndex, IrqMenu, irq);
  SetIndex(dmaIndex, DmaMenu, dma);
  UpdateStatusText();
}

void SoundSettings::TakeCard(const DetectedCard& card) {
  port = card.port;
  irq = card.irq;
  dma = card.dma;
  // A detected value in no table leaves its menu where it was, as on loading.
  if (card.portIndex) portIndex = card.portIndex;
  if (card.irqIndex) irqIndex = card.irqIndex;
  if (card.dmaIndex) dmaIndex = card.dmaIndex;
}

void SoundSettings::ApplyChoice(MainMenuEntries& mainMenu, uint8_t option, uint16_t value) {
  switch (option) {
    case kSoundCard:
      device = value;
      deviceIndex = value;
      if (loader::DeviceHasDmaAndFrequency(device)) {
        TakeCard(blasterFound ? blaster : kBlasterFallback);
        // The frequency is taken from the row the menu stands on, so the two agree. After a Gravis
        // card that is row 12, which gives 44000.
        frequency = FrequencyMenu[frequencyIndex - 1].value;
        EnableRateAndDma(mainMenu, true);
      } else if (device == loader::kGravisUltrasound) {
        TakeCard(ultrasndFound ? ultrasnd : kUltrasndFallback);
        frequency = kGusFrequency;
        frequencyIndex = kGusFrequencyIndex;
        EnableRateAndDma(mainMenu, false);
      } else {
        TakeNoSound();
        EnableRateAndDma(mainMenu, false);
      }
      break;
    case kFrequency:
      frequency = value;
      frequencyIndex = PositionOf(FrequencyMenu, value);
      break;
    case kPortNumber:
      port = value;
      // The same test as in OptionMenuFor, since NO SOUND chooses from the serial port table and
      // the other devices from PortMenu.
      if (device == loader::kNoSound) {
        serialPortIndex = PositionOf(SerialPortMenu, value);
      } else {
        portIndex = PositionOf(PortMenu, value);
      }
      break;
    case kIrq:
      irq = value;
      irqIndex = PositionOf(IrqMenu, value);
      break;
    case kDmaChannel:
      dma = value;
      dmaIndex = PositionOf(DmaMenu, value);
      break;
    default:
      break;
  }
}

OptionMenu SoundSettings::OptionMenuFor(uint8_t option) const {
  switch (option) {
    case kSoundCard:
      return {DeviceMenu, deviceIndex, device};
    case kFrequency:
      return {FrequencyMenu, frequencyIndex, frequency};
    case kPortNumber:
      if (device == loader::kNoSound) return {SerialPortMenu, serialPortIndex, port};
      return {PortMenu, portIndex, port};
    case kIrq:
      return {IrqMenu, irqIndex, irq};
    case kDmaChannel:
      return {DmaMenu, dmaIndex, dma};
    default:
      return {};
  }
}

void SoundSettings::UpdateStatusText() {
  deviceText = DeviceMenu.at(deviceIndex - 1).text;
  // The texts are cut from fixed columns of the menu rows, so the rows must keep their layout.
  // Columns 0 to 4 of the 16000 row give "16OOO", shown as "16OOOHZ"; column 7 of a port row
  // starts the address, as in "22OH"; column 11 of an interrupt row starts its two-character
  // number.
  frequencyText = std::string(FrequencyMenu.at(frequencyIndex - 1).text.substr(0, 5)) + "HZ";
  if (device == loader::kNoSound) {
    portText = SerialPortMenu.at(serialPortIndex - 1).text.substr(7, 10);
  } else {
    portText = PortMenu.at(portIndex - 1).text.substr(7, 4);
  }
  irqText = "IRQ " + std::string(IrqMenu.at(irqIndex - 1).text.substr(11, 2));
  dmaText = DmaMenu.at(dmaIndex - 1).text;
}

std::string SoundSettings::StatusLine(const MainMenuEntries& mainMenu) const {
  std::string line = deviceText + ",";
  // A Gravis card has its frequency entry switched off but still shows the fixed rate; NO SOUND
  // shows none. The DMA channel appears only while its entry is enabled.
  if (mainMenu[MainMenuSlot(kFrequency)].enabled || device == loader::kGravisUltrasound) {
    line += frequencyText + ",";
  }
  line += portText + "," + irqText;
  if (mainMenu[MainMenuSlot(kDmaChannel)].enabled) line += "," + dmaText;
  return line;
}

}  // namespace kalvero::setup
