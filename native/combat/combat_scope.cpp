/*
 * Formats combat values and lines as text and hands each finished line to the scope's outlet.
 */
#include "native/combat/combat_scope.hpp"

#include <iomanip>
#include <sstream>

namespace tirramund::native {

std::string combat_health_text(float health) {
    std::ostringstream text;
    // Fixed notation keeps very small and very large values out of exponent form; 12.5 becomes
    // 12.500000.
    text << std::fixed << std::setprecision(6) << health;
    return text.str();
}

void combat_line(CombatScope& scope, std::string_view content) {
    std::string line = "combat\t";
    line.append(content);
    line.push_back('\n');
    scope.outlet.log_line(std::move(line));
}

void laboratory_combat_line(CombatScope& scope, std::string_view content) {
    if (scope.laboratory) combat_line(scope, content);
}

}  // namespace tirramund::native
