/*
 * Maps the program's English captions and messages to the text shown in the chosen language. A
 * process-wide atomic holds the language, 0 for English and 1 for Czech. Two static tables feed
 * one exact-match lookup: the first holds Czech texts keyed by program text, the second holds
 * corrected English for program texts that are misspelled. ShownText takes the settings'
 * dictionary entry for a text and passes it to ShownFor with the program text. In Czech, ShownFor
 * prefers a dictionary entry that differs from the text, then the built-in Czech, then the text
 * itself. In English it shows only the corrected or original text.
 */
#include "app/ui_language.h"

#include <atomic>
#include <map>

#include "app/setting.h"

namespace tavora {

namespace {

// The language every thread reads through ShownLanguage: 0 is English, 1 is Czech.
// SetShownLanguage stores only these two values. The atomic lets a view thread read the language
// while another thread changes it, with no lock.
std::atomic<int> shown_language{0};

// Program texts that carry a misspelling, mapped to the English shown for them in English mode.
// The keys stay misspelled because they are the exact strings the views pass in. Each of these
// seven keys also appears in the Czech table (for example "Sheel" next to "Shell"), so both
// languages find them.
const std::map<std::string_view, std::string_view>& Corrections() {
  // A function-local static is built once, on the first call, and its initialisation is
  // thread-safe under C++11 rules. The string_view keys and values point at string literals, which
  // live for the whole run, so the views never dangle.
  static const std::map<std::string_view, std::string_view> texts = {
      {"Sheel", "Shell"},
      {"Castig Temperature [°C]", "Casting Temperature [°C]"},
      {"Stacionary", "Stationary"},
      {"Heat tranfer coefficient", "Heat transfer coefficient"},
      {"Time step of expilicit method", "Time step of explicit method"},
      {"Start and stop of fimulation", "Start and stop of simulation"},
      {"Staniel steel", "Stainless steel"},
  };
  // Returned by reference, so every caller reads the one shared table without copying it.
  return texts;
}

// The captions, hints and messages of the views, in Czech.
const std::map<std::string_view, std::string_view>& Czech() {
  // Keys are the English texts exactly as the program passes them, so a match needs the same
  // letter case, spacing and final full stop. For example, "The panel of temperature field
  // closed." is found, but the same text without the stop is not. Several keys can share one Czech
  // text, as "Mold" and "Mould" do.
  static const std::map<std::string_view, std::string_view> texts = {
      // Menu, toolbar, status bar
      {"Main", "Hlavní"}, {"Home", "Domů"}, {"Simulation", "Simulace"}, {"Exit", "Konec"},
      {"Input", "Vstupy"}, {"Output", "Výstupy"}, {"Tools", "Nástroje"}, {"Slab", "Brama"},
      {"Steels", "Oceli"}, {"Heat", "Tavba"}, {"Mold", "Krystalizátor"},
      {"Mould", "Krystalizátor"}, {"Secondary", "Sekundární chlazení"},
      {"Caster", "Licí stroj"}, {"Boundary", "Okrajové podmínky"},
      {"Temperature history", "Průběh teplot"}, {"Temperature field", "Teplotní pole"},
      {"Surface temperature", "Povrchová teplota"}, {"3 band graph", "Graf tří pásem"},
      {"9 temperature curve", "9 teplotních křivek"}, {"Cone", "Kužel tuhnutí"},
      {"Liquidus/Solidus", "Likvidus/Solidus"}, {"Time of solidification", "Doba tuhnutí"},
      {"Secondary cooling", "Sekundární chlazení"}, {"Cross sections", "Příčné řezy"},
      {"Nozzles", "Trysky"}, {"Graph of Heat", "Graf tavby"}, {"Table", "Tabulka"},
      {"Compare", "Porovnání"}, {"Load Heats", "Načíst tavby"}, {"Forecast", "Předpověď"},
      {"Quality", "Kvalita"}, {"Message", "Zprávy"}, {"Export", "Export"},
      {"Copy", "Kopírovat"}, {"Edit", "Upravit"}, {"Menu", "Nabídka"}, {"About", "O programu"},
      {"Language", "Jazyk"}, {"English", "Angličtina"}, {"Czech", "Čeština"},
      {"Show home panel", "Zobrazit úvodní panel"},
      {"Start and stop of fimulation", "Spuštění a zastavení simulace"},
      {"Show the panel of message and error", "Zobrazit panel zpráv a chyb"},
      {"Show message, warning and error", "Zprávy, varování a chyby"},
      {"Global setting", "Globální nastavení"}, {"Excel", "Excel"},
      {"Html manual", "Příručka"}, {"Help", "Nápověda"},
      {"Pace of the simulation against the wall clock", "Tempo simulace vůči reálnému času"},
      // Simulation panel
      {"Time", "Čas"}, {"Time step", "Časový krok"}, {"Time input", "Perioda vstupů"},
      {"Time output", "Perioda výstupů"},
      {"Time step of expilicit method", "Časový krok explicitní metody"}, {"Pace", "Tempo"},
      {"Catch-up time", "Doba dohánění"}, {"Catch-up", "Dohánění"}, {"Real time", "Reálný čas"},
      {"As fast as possible", "Co nejrychleji"}, {"Mode", "Režim"},
      {"Casting mode", "Režim lití"}, {"No casting", "Bez lití"}, {"Preparation", "Příprava"},
      {"Dummy bar", "Zaváděcí tyč"}, {"Casting", "Lití"}, {"Tail Out", "Dolévání"},
      {"Calculation mode", "Režim výpočtu"}, {"Stacionary", "Stacionární"},
      {"Transient", "Přechodový"}, {"Transient File", "Přechodový ze souboru"},
      {"Transient input data", "Přechodová vstupní data"}, {"Start", "Start"},
      {"Stop", "Stop"}, {"Change", "Změnit"}, {"Erase data", "Smazat data"},
      {"Save result", "Uložit výsledek"}, {"Write boundary", "Zapsat okrajové podmínky"},
      {"Start of simulation", "Spuštění simulace"}, {"Stop of simulation", "Zastavení simulace"},
      {"Change of data of simulation", "Změna dat simulace"},
      {"Erase temporary data", "Smazat dočasná data"},
      {"Save result to file", "Uložit výsledek do souboru"},
      {"Write to boundary condition", "Zapsat okrajové podmínky"},
      {"Boundary conditions written to", "Okrajové podmínky zapsány do"},
      {"Strand", "Pramen"}, {"Temperature", "Teplota"}, {"Length [mm]", "Délka [mm]"},
      {"Temperature [°C]", "Teplota [°C]"}, {"Casting length", "Odlitá délka"},
      {"folder", "složka"}, {"Simulation panel is open", "Panel simulace otevřen"},
      {"Simulation panel is close", "Panel simulace zavřen"},
      {"Do not save, simulation do not run", "Neuloženo, simulace neběží"},
      {"Do not erase, simulation runs", "Nesmazáno, simulace běží"},
      // Result views
      {"Steel", "Ocel"}, {"Group", "Skupina"}, {"Grade", "Jakost"}, {"Standard", "Norma"},
      {"Zone", "Zóna"}, {"Cross section", "Příčný řez"}, {"Caster scheme", "Schéma licího stroje"},
      {"Dimension of slab", "Rozměry bramy"}, {"Radius End", "Konec oblouku"},
      {"Cage End", "Konec vedení"}, {"Sq", "Sekv"}, {"Speed", "Rychlost"},
      {"Tsuper", "Přehřátí"}, {"Flow", "Průtok"}, {"Width", "Šířka"}, {"Length", "Délka"},
      {"Thickness", "Tloušťka"}, {"Shell", "Kůra"}, {"Sheel", "Kůra"},
      {"Graph of temperature field", "Graf teplotního pole"},
      {"Graph of temperature field of caster", "Teplotní pole licího stroje"},
      {"Heat graph", "Graf tavby"}, {"Temperature SR", "Teplota malý poloměr"},
      {"Temperature LR", "Teplota velký poloměr"}, {"Water Flow SR", "Průtok vody malý poloměr"},
      {"Water Flow LR", "Průtok vody velký poloměr"},
      {"Boundary condition along caster", "Okrajové podmínky podél licího stroje"},
      {"Heat tranfer coefficient", "Součinitel přestupu tepla"},
      {"Density of heat flow", "Hustota tepelného toku"}, {"Small radius", "Malý poloměr"},
      {"Large radius", "Velký poloměr"}, {"Side", "Bok"}, {"Along", "Podél"},
      {"Cross", "Napříč"}, {"Automatic", "Automaticky"},
      {"Temperature curve", "Teplotní křivky"},
      {"Solidification interval", "Interval tuhnutí"}, {"Heat lost", "Odvedené teplo"},
      {"Table of value", "Tabulka hodnot"}, {"Data Input", "Vstupní data"},
      {"Data Output", "Výstupní data"}, {"Value", "Hodnota"}, {"ID", "ID"}, {"Name", "Název"},
      {"Abbrev", "Zkratka"}, {"Type", "Typ"}, {"Unit", "Jednotka"}, {"Dec", "Des"},
      {"Width [mm]", "Šířka [mm]"}, {"Minimum", "Minimum"}, {"Maximum", "Maximum"},
      {"Default", "Výchozí"}, {"From", "Od"}, {"To", "Do"}, {"Active", "Aktivní"},
      {"Save", "Ukládat"}, {"Export JPG", "Export JPG"}, {"Export To Jpg", "Export do JPG"},
      {"Print", "Tisk"}, {"Chart Manager", "Správce grafu"}, {"Picture saved", "Obrázek uložen"},
      {"Title", "Nadpis"}, {"Axis", "Osa"}, {"Logarithmic", "Logaritmická"},
      {"Series", "Řada"}, {"Visible", "Viditelná"}, {"Colour", "Barva"},
      {"Line width", "Tloušťka čáry"}, {"Reset", "Obnovit"}, {"Cancel", "Storno"}, {"OK", "OK"},
      {"The panel of temperature field open", "Panel teplotního pole otevřen"},
      {"The panel of temperature field closed.", "Panel teplotního pole zavřen."},
      {"The panel of temperature history closed.", "Panel průběhu teplot zavřen."},
      {"Graph of boundary condition along caster", "Graf okrajových podmínek podél stroje"},
      {"The panel of temperature field color open", "Barevný panel teplotního pole otevřen"},
      {"The panel of temperature field color closed.", "Barevný panel teplotního pole zavřen."},
      {"The panel of cross section temperature field color open",
       "Barevný panel příčných řezů otevřen"},
      {"The panel of cross section temperature field color closed.",
       "Barevný panel příčných řezů zavřen."},
      // Message list
      {"Kind", "Druh"}, {"Code", "Kód"}, {"Count", "Počet"}, {"Error", "Chyba"},
      {"Warning", "Varování"}, {"Step and detail lines", "Řádky kroků a podrobností"},
      {"hidden", "skryto"},
      // Editors
      {"Time step [s]", "Časový krok [s]"}, {"Directory", "Adresář"}, {"File", "Soubor"},
      {"Network", "Síť"}, {"Temp", "Dočasné"},
      {"Server address", "Adresa serveru"}, {"Server port", "Port serveru"},
      {"Client address", "Adresa klienta"}, {"Client port", "Port klienta"},
      {"Save configuration", "Uložit konfiguraci"}, {"Settings workbook", "Sešit nastavení"},
      {"Open panel of global setting of program", "Otevřen panel globálního nastavení"},
      {"Close panel of global setting of program", "Zavřen panel globálního nastavení"},
      {"Caster type", "Typ stroje"}, {"Billet", "Sochor"}, {"Round", "Kulatina"},
      {"Mesh", "Síť"}, {"Mesh given by", "Síť zadána"}, {"Number of Node", "Počet uzlů"},
      {"Dimension of element", "Rozměr prvku"}, {"Half width", "Poloviční šířka"},
      {"Return data", "Vrátit data"}, {"Thickness [mm]", "Tloušťka [mm]"},
      {"The mesh is not changed while a simulation runs", "Síť se během simulace nemění"},
      {"Properties of steel", "Vlastnosti oceli"}, {"Carbon", "Uhlíková"},
      {"Staniel steel", "Nerezová ocel"}, {"Recalculation", "Přepočet"},
      {"Steel file", "Soubor oceli"}, {"Phase temperatures", "Fázové teploty"},
      {"Liquidus [°C]", "Likvidus [°C]"}, {"Solidus [°C]", "Solidus [°C]"},
      {"Composition [wt. %]", "Složení [hm. %]"}, {"Export chart", "Exportovat graf"},
      {"Enthalpy", "Entalpie"}, {"Capacity", "Tepelná kapacita"},
      {"Conductivity", "Tepelná vodivost"}, {"Density", "Hustota"}, {"Contraction", "Smrštění"},
      {"Expansion", "Roztažnost"}, {"Viscosity", "Viskozita"},
      {"Close panel of steel properties", "Zavřen panel vlastností oceli"},
      {"Calculate", "Vypočítat"}, {"Basic", "Základní"}, {"Distribution", "Rozdělení"},
      {"Powder", "Licí prášek"}, {"Plate", "Deskový"}, {"Tube", "Trubkový"},
      {"Water flows", "Průtoky vody"}, {"Oscillation", "Oscilace"},
      {"Negative strip [%]", "Negativní strip [%]"}, {"Level", "Hladina"},
      {"Parameters of Heat", "Parametry tavby"}, {"Calculation order", "Pořadí výpočtu"},
      {"Casting length of start sequence", "Odlitá délka od začátku sekvence"},
      {"Start length", "Počáteční délka"}, {"Heat number", "Číslo tavby"},
      {"Sequence", "Sekvence"}, {"Position in sequence", "Pořadí v sekvenci"},
      {"Castig Temperature [°C]", "Licí teplota [°C]"},
      {"Level of steel [mm]", "Hladina oceli [mm]"},
      {"Casting speed [m/min]", "Rychlost lití [m/min]"},
      {"Calculation side", "Počítaná strana"}, {"Cooling zone", "Chladicí zóna"},
      {"Water pressure", "Tlak vody"}, {"Air pressure", "Tlak vzduchu"},
      {"Correction", "Korekce"}, {"Number of nozzles", "Počet trysek"},
      {"Type of regulation", "Typ regulace"}, {"Constant", "Konstantní"},
      {"Cooling curve", "Chladicí křivka"}, {"Extended", "Rozšířená"},
      {"Water calculation", "Výpočet vody"}, {"Flow [l/min]", "Průtok [l/min]"},
      {"Setting dimension of Caster", "Rozměry licího stroje"},
      {"Height of mold [mm]", "Výška krystalizátoru [mm]"}, {"Segments", "Segmenty"},
      {"Read Caster Config XLSX", "Načíst konfiguraci stroje XLSX"},
      {"Nozzle type", "Typ trysky"}, {"Calculation", "Výpočet"},
      {"Actual Input", "Aktuální vstup"}, {"Water flow [l/min]", "Průtok vody [l/min]"},
      {"Air flow", "Průtok vzduchu"}, {"Water temperature [°C]", "Teplota vody [°C]"},
      {"Close the panel of nozzles", "Zavřen panel trysek"}, {"Select files", "Vybrat soubory"},
      {"Read file", "Načíst soubor"}, {"Multi files select", "Výběr více souborů"},
      {"Folder", "Složka"}, {"Files", "Soubory"}, {"Written", "Zapsáno"},
      // The replay of a heat in the archive view
      {"Replay", "Přepočet"},
      {"Replay the chosen heat's channel log from molten steel (its own folder; the live run is "
       "not touched)",
       "Přepočet zvolené tavby z jejího záznamu kanálů od tekuté oceli (ve vlastní složce; běžící "
       "výpočet zůstane nedotčen)"},
      {"Replay running", "Přepočet běží"}, {"simulated", "simulováno"},
      {"Replay failed", "Přepočet selhal"}, {"Replay done", "Přepočet dokončen"},
      {"Report written to", "Zpráva zapsána do"}, {"Quantity", "Veličina"},
      {"Largest difference", "Největší rozdíl"}, {"Mean difference", "Střední rozdíl"},
      {"Tolerance", "Tolerance"}, {"Within tolerance", "V toleranci"},
      {"Time of largest", "Čas největšího rozdílu"}, {"within", "uvnitř"}, {"outside", "mimo"},
      {"Replay not started: one is still running", "Přepočet nespuštěn: jiný ještě běží"},
      {"Choose one channel log (Heat….XLSX) of the folder Output",
       "Zvolte jeden záznam kanálů (Heat….XLSX) ze složky Výstupy"},
      {"Heat panel open for editing", "Panel tavby otevřen"},
      {"Heat panel close", "Panel tavby zavřen"}, {"Mesh panel close", "Panel sítě zavřen"},
      {"Secondary panel close", "Panel sekundárního chlazení zavřen"},
      {"Open panel of caster configuration", "Otevřen panel konfigurace stroje"},
      {"Write and close panel of caster configuration", "Zapsán a zavřen panel konfigurace stroje"},
      // Exit
      {"Tavora has ended", "Tavora skončila"},
      {"The simulation was stopped.", "Simulace byla zastavena."},
      {"No simulation was running.", "Žádná simulace neběžela."},
      {"The settings are saved in", "Nastavení je uloženo v"},
      {"This window can be closed.", "Toto okno lze zavřít."},
      {"End the program? The running simulation is stopped and the settings are saved.",
       "Ukončit program? Běžící simulace se zastaví a nastavení se uloží."},
      {"End the program? The settings are saved.", "Ukončit program? Nastavení se uloží."},
      {"Exit: the program ends", "Konec: program končí"},
      {"Programm start", "Start programu"},
  };
  // The same static map is handed to every caller; Lookup copies out only the value it needs.
  return texts;
}

// Shared by both tables: a map search in logarithmic time on the exact text. A miss gives an empty
// optional, so each caller picks its own fallback. A hit is copied into an owned string, so the
// result does not depend on the table's storage.
std::optional<std::string> Lookup(const std::map<std::string_view, std::string_view>& table,
                                  std::string_view text) {
  const auto found = table.find(text);
  // A text with no entry returns here, including one spelled differently from the key.
  if (found == table.end()) return std::nullopt;
  return std::string(found->second);
}

}  // namespace

// Loaded with the default sequentially consistent order. ShownFor reads it once per call, so a
// language switch takes effect on the next text asked for.
int ShownLanguage() { return shown_language.load(); }

// Any value other than 1 becomes 0, so a stray setting such as 2 or -1 shows English, and
// ShownLanguage only ever returns 0 or 1.
void SetShownLanguage(int language) { shown_language = language == 1 ? 1 : 0; }

// Searches only the program's own table; the settings' dictionary is not consulted here.
std::optional<std::string> BuiltInCzech(std::string_view text) { return Lookup(Czech(), text); }

// Gives a value only for the misspelled keys of Corrections, for example "Stacionary" gives
// "Stationary"; every other text yields an empty optional.
std::optional<std::string> CorrectedEnglish(std::string_view text) {
  return Lookup(Corrections(), text);
}

// setting.Translate is called whatever the language, so it runs in English mode too. The choice
// between its entry, the built-in Czech and the English text is left to ShownFor.
std::string ShownText(ToSetting& setting, std::string_view text) {
  return ShownFor(text, setting.Translate(text));
}

// The dictionary entry counts as a translation only when it differs from the program text. Traced
// in Czech: "Exit" with entry "Ukončit" shows "Ukončit", although the built-in table has "Konec".
// "Sheel" with entry "Sheel" falls through to the built-in table and shows "Kůra". An unknown
// "Foo" with entry "Foo" shows "Foo". In English the entry is ignored: "Sheel" shows "Shell" and
// "Exit" shows "Exit".
std::string ShownFor(std::string_view text, const std::string& dictionary) {
  if (ShownLanguage() == 1) {
    // Any differing entry wins over the built-in table, even an empty one, so texts edited in the
    // settings' Czech column take precedence.
    if (dictionary != text) return dictionary;
    // Reached only when the entry equals the program text; with no built-in Czech that text is
    // shown, so an untranslated caption appears in English.
    return BuiltInCzech(text).value_or(dictionary);
  }
  // In English only the corrections apply; any other text is returned unchanged.
  return CorrectedEnglish(text).value_or(std::string(text));
}

}  // namespace tavora
