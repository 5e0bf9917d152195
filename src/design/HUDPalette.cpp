#include "design/HUDPalette.h"

namespace quendix::design {

const HUDPalette& HUDPalette::light() {
  static const HUDPalette palette{Treatment::light,
                                  /* panel */ Color::hex(0xFFFFFF),
                                  /* panel2 */ Color::hex(0xFAFAFA),
                                  /* fg */ Color::hex(0x18181B),
                                  /* fg2 */ Color::hex(0x3F3F46),
                                  /* muted */ Color::hex(0x71717A),
                                  /* faint */ Color::hex(0xA1A1AA),
                                  /* border */ Color::hex(0xE4E4E7),
                                  /* hair */ Color::hex(0xEBEBED),
                                  /* hover */ Color::hex(0xF4F4F5),
                                  /* seg */ Color::hex(0xF4F4F5),
                                  /* track */ Color::hex(0xF4F4F5),
                                  /* segGroup */ Color::hex(0xF4F4F5),
                                  /* segOn */ Color::hex(0xFFFFFF),
                                  /* control */ Color::hex(0xFFFFFF),
                                  /* cborder */ Color::hex(0xE4E4E7),
                                  /* field */ Color::hex(0xFFFFFF),
                                  /* kbd */ Color::hex(0xF4F4F5),
                                  /* switchOff */ Color::hex(0xD4D4D8),
                                  /* primary */ Color::hex(0x2138FF),
                                  /* primaryHover */ Color::hex(0x1A2EE0),
                                  /* link */ Color::hex(0x2138FF),
                                  /* selBg */ Color::hex(0xEEF0FF),
                                  /* selRing */ Color::hex(0x2138FF),
                                  /* selFg */ Color::hex(0x2138FF),
                                  /* rec */ Color::hex(0xDC2626),
                                  /* warn */ Color::hex(0xB45309),
                                  /* warnBg */ Color::hex(0xFFFBEB),
                                  /* warnLine */ Color::hex(0xFDE68A),
                                  /* danger */ Color::hex(0xB91C1C),
                                  /* dangerBg */ Color::hex(0xFEF2F2),
                                  /* dangerLine */ Color::hex(0xFECACA),
                                  /* destructive */ Color::hex(0xDC2626),
                                  /* destructiveHover */ Color::hex(0xB91C1C),
                                  /* ok */ Color::hex(0x047857),
                                  /* okBg */ Color::hex(0xECFDF5),
                                  /* info */ Color::hex(0x0369A1),
                                  /* infoBg */ Color::hex(0xF0F9FF),
                                  /* focusRing */ Color::hex(0x2138FF, 0.45f),
                                  /* innerRing */ Color::clear(),
                                  /* outerRing */ Color::hex(0x18181B, 0.09f),
                                  /* scrim */ Color::hex(0x18181B, 0.32f),
                                  /* areaScrim */ Color::hex(0x18181B, 0.36f)};
  return palette;
}

const HUDPalette& HUDPalette::lightIncreasedContrast() {
  static const HUDPalette palette{Treatment::light,
                                  /* panel */ Color::hex(0xFFFFFF),
                                  /* panel2 */ Color::hex(0xFAFAFA),
                                  /* fg */ Color::hex(0x18181B),
                                  /* fg2 */ Color::hex(0x27272A),
                                  /* muted */ Color::hex(0x52525B),
                                  /* faint */ Color::hex(0x71717A),
                                  /* border */ Color::hex(0xD4D4D8),
                                  /* hair */ Color::hex(0xD4D4D8),
                                  /* hover */ Color::hex(0xE4E4E7),
                                  /* seg */ Color::hex(0xF4F4F5),
                                  /* track */ Color::hex(0xE4E4E7),
                                  /* segGroup */ Color::hex(0xE4E4E7),
                                  /* segOn */ Color::hex(0xFFFFFF),
                                  /* control */ Color::hex(0xFFFFFF),
                                  /* cborder */ Color::hex(0xA1A1AA),
                                  /* field */ Color::hex(0xFFFFFF),
                                  /* kbd */ Color::hex(0xE4E4E7),
                                  /* switchOff */ Color::hex(0xA1A1AA),
                                  /* primary */ Color::hex(0x2138FF),
                                  /* primaryHover */ Color::hex(0x1A2EE0),
                                  /* link */ Color::hex(0x2138FF),
                                  /* selBg */ Color::hex(0xEEF0FF),
                                  /* selRing */ Color::hex(0x2138FF),
                                  /* selFg */ Color::hex(0x2138FF),
                                  /* rec */ Color::hex(0xDC2626),
                                  /* warn */ Color::hex(0xB45309),
                                  /* warnBg */ Color::hex(0xFEF3C7),
                                  /* warnLine */ Color::hex(0xF59E0B),
                                  /* danger */ Color::hex(0xB91C1C),
                                  /* dangerBg */ Color::hex(0xFEF2F2),
                                  /* dangerLine */ Color::hex(0xF87171),
                                  /* destructive */ Color::hex(0xDC2626),
                                  /* destructiveHover */ Color::hex(0xB91C1C),
                                  /* ok */ Color::hex(0x047857),
                                  /* okBg */ Color::hex(0xECFDF5),
                                  /* info */ Color::hex(0x0369A1),
                                  /* infoBg */ Color::hex(0xF0F9FF),
                                  /* focusRing */ Color::hex(0x2138FF, 0.6f),
                                  /* innerRing */ Color::clear(),
                                  /* outerRing */ Color::hex(0x18181B, 0.35f),
                                  /* scrim */ Color::hex(0x18181B, 0.32f),
                                  /* areaScrim */ Color::hex(0x18181B, 0.36f)};
  return palette;
}

const HUDPalette& HUDPalette::dark() {
  static const HUDPalette palette{Treatment::t1,
                                  /* panel */ Color::hex(0x26262B),
                                  /* panel2 */ Color::hex(0x2D2D33),
                                  /* fg */ Color::hex(0xF4F4F5),
                                  /* fg2 */ Color::hex(0xD4D4D8),
                                  /* muted */ Color::hex(0xA1A1AA),
                                  /* faint */ Color::hex(0x71717A),
                                  /* border */ Color::hex(0x3A3A40),
                                  /* hair */ Color::hex(0x3A3A40),
                                  /* hover */ Color::hex(0x34343A),
                                  /* seg */ Color::hex(0x323238),
                                  /* track */ Color::hex(0x38383E),
                                  /* segGroup */ Color::hex(0x1C1C1F),
                                  /* segOn */ Color::hex(0x3A3A40),
                                  /* control */ Color::hex(0x2D2D33),
                                  /* cborder */ Color::hex(0x46464D),
                                  /* field */ Color::hex(0x1C1C1F),
                                  /* kbd */ Color::hex(0x3A3A40),
                                  /* switchOff */ Color::hex(0x52525B),
                                  /* primary */ Color::hex(0x2138FF),
                                  /* primaryHover */ Color::hex(0x3A4FFF),
                                  /* link */ Color::hex(0x8FA6FF),
                                  /* selBg */ Color::hex(0x4056FF, 0.26f),
                                  /* selRing */ Color::hex(0x5A6DFF),
                                  /* selFg */ Color::hex(0xB4C0FF),
                                  /* rec */ Color::hex(0xEF4444),
                                  /* warn */ Color::hex(0xFBBF24),
                                  /* warnBg */ Color::hex(0xF59E0B, 0.12f),
                                  /* warnLine */ Color::hex(0xF59E0B, 0.32f),
                                  /* danger */ Color::hex(0xF87171),
                                  /* dangerBg */ Color::hex(0xEF4444, 0.12f),
                                  /* dangerLine */ Color::hex(0xEF4444, 0.34f),
                                  /* destructive */ Color::hex(0xDC2626),
                                  /* destructiveHover */ Color::hex(0xB91C1C),
                                  /* ok */ Color::hex(0x34D399),
                                  /* okBg */ Color::hex(0x10B981, 0.12f),
                                  /* info */ Color::hex(0x38BDF8),
                                  /* infoBg */ Color::hex(0x0EA5E9, 0.12f),
                                  /* focusRing */ Color::hex(0x8FA6FF, 0.7f),
                                  /* innerRing */ Color::hex(0xFFFFFF, 0.16f),
                                  /* outerRing */ Color::hex(0x000000, 0.9f),
                                  /* scrim */ Color::hex(0x000000, 0.5f),
                                  /* areaScrim */ Color::hex(0x000000, 0.55f)};
  return palette;
}

const HUDPalette& HUDPalette::darkIncreasedContrast() {
  static const HUDPalette palette{Treatment::t3,
                                  /* panel */ Color::hex(0xF4F4F5),
                                  /* panel2 */ Color::hex(0xFFFFFF),
                                  /* fg */ Color::hex(0x18181B),
                                  /* fg2 */ Color::hex(0x3F3F46),
                                  /* muted */ Color::hex(0x52525B),
                                  /* faint */ Color::hex(0x71717A),
                                  /* border */ Color::hex(0xD4D4D8),
                                  /* hair */ Color::hex(0xD4D4D8),
                                  /* hover */ Color::hex(0xE4E4E7),
                                  /* seg */ Color::hex(0xE4E4E7),
                                  /* track */ Color::hex(0xE4E4E7),
                                  /* segGroup */ Color::hex(0xE4E4E7),
                                  /* segOn */ Color::hex(0xFFFFFF),
                                  /* control */ Color::hex(0xFFFFFF),
                                  /* cborder */ Color::hex(0xD4D4D8),
                                  /* field */ Color::hex(0xFFFFFF),
                                  /* kbd */ Color::hex(0xE4E4E7),
                                  /* switchOff */ Color::hex(0xA1A1AA),
                                  /* primary */ Color::hex(0x2138FF),
                                  /* primaryHover */ Color::hex(0x1A2EE0),
                                  /* link */ Color::hex(0x2138FF),
                                  /* selBg */ Color::hex(0xE0E5FF),
                                  /* selRing */ Color::hex(0x2138FF),
                                  /* selFg */ Color::hex(0x2138FF),
                                  /* rec */ Color::hex(0xDC2626),
                                  /* warn */ Color::hex(0xB45309),
                                  /* warnBg */ Color::hex(0xFEF3C7),
                                  /* warnLine */ Color::hex(0xFCD34D),
                                  /* danger */ Color::hex(0xB91C1C),
                                  /* dangerBg */ Color::hex(0xFEE2E2),
                                  /* dangerLine */ Color::hex(0xFCA5A5),
                                  /* destructive */ Color::hex(0xDC2626),
                                  /* destructiveHover */ Color::hex(0xB91C1C),
                                  /* ok */ Color::hex(0x047857),
                                  /* okBg */ Color::hex(0xD1FAE5),
                                  /* info */ Color::hex(0x0369A1),
                                  /* infoBg */ Color::hex(0xE0F2FE),
                                  /* focusRing */ Color::hex(0x2138FF, 0.6f),
                                  /* innerRing */ Color::hex(0x000000, 0.1f),
                                  /* outerRing */ Color::hex(0x000000, 0.6f),
                                  /* scrim */ Color::hex(0x000000, 0.5f),
                                  /* areaScrim */ Color::hex(0x000000, 0.55f)};
  return palette;
}

const HUDPalette& HUDPalette::resolve(ColorScheme scheme, bool increased) {
  if (scheme == ColorScheme::dark) return increased ? darkIncreasedContrast() : dark();
  return increased ? lightIncreasedContrast() : light();
}

std::string_view rawValue(HUDPalette::Treatment treatment) {
  switch (treatment) {
    case HUDPalette::Treatment::t1:
      return "t1";
    case HUDPalette::Treatment::t3:
      return "t3";
    default:
      return "light";
  }
}

std::optional<HUDPalette::Treatment> treatment(std::string_view raw) {
  if (raw == "light") return HUDPalette::Treatment::light;
  if (raw == "t1") return HUDPalette::Treatment::t1;
  if (raw == "t3") return HUDPalette::Treatment::t3;
  return std::nullopt;
}

}  // namespace quendix::design
