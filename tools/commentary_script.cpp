// The commentary's words in the six language codes, placed entry by entry into each language's
// group layout.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "race/circuit_table.h"
#include "race/rosters.h"
#include "sound/commentary.h"
#include "tools/default_commentary.h"

namespace tools {
namespace {

using Lines = std::vector<const char*>;

// One language's words. In the templates {N} is a driver's full name, {S} the surname, {T} a
// team, {C} a circuit, {E} the event held there, {n} a number and {o} an ordinal.
struct Words {
    // The name CommentaryVoiceName hands back for this language. Language 5 shares the English
    // table but gets a voice of its own there, so this field is bypassed for it.
    const char* voice;
    // Templates for drivers and teams. The first five and wins are filled with {N}, {S} and {T},
    // once per driver; teamA, teamB and winnerTeam are filled once per team with {T} alone. A
    // placeholder that the loop doesn't supply vanishes from the text without an error, so {S} in
    // teamA would leave a gap where the surname was meant to be.
    const char *fullName, *formA, *formB, *formC, *formD, *teamA, *teamB, *wins, *winnerTeam;
    // Templates for the calendar, where {n}, {C} and {E} are all available to round and the three
    // intros. The position template is filled in a separate loop that supplies {n} alone.
    const char *round, *introA, *introB, *introC, *position;
    // The gear loop reads indexes 0 to 6 without a bounds check, so a language must list all
    // seven. They are kept apart from the place ordinals because the noun can change the form:
    // Spanish has "segunda" for a gear and "segundo" for a place.
    Lines gearOrdinals;  // first to seventh
    // Gears A and B are spoken for all seven gears. The up template is filled for second to
    // seventh and the down template for first to sixth, so it never has to make sense for shifting
    // up into first or down into seventh.
    const char *gearA, *gearB, *gearUp, *gearDown;
    // Read at indexes 0 to 5 without a bounds check, so all six must be present. The word has to
    // agree with the nouns in the three order templates below, as nothing adjusts it once it is
    // inserted.
    Lines placeOrdinals;  // first to sixth
    // All three take {o} alone. The result of orderC gets its first letter raised after filling,
    // so that template may begin with the lower-case ordinal; orderB and orderD are stored just as
    // they come out, so their own capitals are what is kept.
    const char *orderB, *orderC, *orderD;
    // The position in a list matters, since entry k takes variant k modulo the list's size. Lists
    // that mix meanings, such as the faster and slower pairs of PG_EVENT26, must keep the same
    // order in all languages. A list must not be empty, because its size is the divisor, and a
    // group left out of the map gets no lines at all. Groups filled by the driver, team, circuit,
    // gear and place loops don't belong here, or their entries would be produced twice.
    std::map<PhraseGroup, Lines> groups;  // a group's variants, repeated to fill it
};

// The table for language 0, and also for language 5 and any number WordsOf doesn't know. The
// strings are matched to the members of Words by position, so one added or dropped moves all that
// follow into the wrong template, and the compiler accepts it as long as the types still fit. Most
// event groups have four variants here against two in the other languages. PG_WEATHER_REMARKS must
// stay four lines long, two dry and then two wet, because CommentaryScript selects the pairs by
// index.
const Words ENGLISH = {
    "en",
    "{N}", "{S}", "{N}", "{S} in the {T}", "there's {S}", "the {T}", "the {T} car",
    "{N} wins the race!", "for {T}",
    "Round {n}", "here at {C}", "the {E}", "Welcome to {C}, for the {E}", "Position {n}",
    {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"},
    "{o} gear", "into {o}", "up to {o}", "down to {o}",
    {"first", "second", "third", "fourth", "fifth", "sixth"},
    "In {o} place", "{o} place", "Running {o}",
    {
        {PG_START_CALL_A, {"The cars are on the grid", "The lights are coming on",
                           "Engines revving, ready to go", "Here we go, the start is close"}},
        {PG_START_CALL_B, {"And they're away!", "Go, go, go!", "Lights out and away they go!",
                           "And the race is on!"}},
        {PG_SESSION_PHRASES_A, {"Across the line, the first lap begins", "The opening lap is under way",
                                "A clean start", "A good getaway from the grid"}},
        {PG_SESSION_PHRASES_B, {"They all got away", "The field streams into the first corner",
                                "stopped on the track", "the car isn't moving"}},
        {PG_SESSION_PHRASES_C, {"The field is spreading out", "Still close together",
                                "Everybody through safely", "No trouble on the opening lap"}},
        {PG_EVENT0, {"What a race this is turning out to be", "It's all happening out there",
                     "You can feel the tension", "Nobody is giving an inch"}},
        {PG_EVENT1, {"locks up the front wheels", "a big lock up there",
                     "smoke from the tyres under braking", "has locked his brakes"}},
        {PG_EVENT2, {"the engine is screaming", "right on the rev limiter",
                     "giving that engine everything", "listen to that engine"}},
        {PG_EVENT3, {"contact between the cars", "they've touched",
                     "a bit of paint swapping there", "wheel to wheel and they touch"}},
        {PG_EVENT4, {"and back on the track", "gathers it up nicely", "rejoins the circuit",
                     "back on the tarmac"}},
        {PG_EVENT5, {"foot flat to the floor", "flat out now", "full throttle all the way",
                     "absolutely flat out"}},
        {PG_EVENT6, {"hard on the brakes", "braking very late", "standing on the brakes",
                     "a late braking move"}},
        {PG_EVENT7, {"Oh, that is a big moment", "nearly lost it there", "What a moment",
                     "That was close"}},
        {PG_EVENT8, {"side by side now", "nose to tail", "right alongside", "wheel to wheel"}},
        {PG_EVENT9, {"trying to find a way past", "looking for a gap", "probing for an opening",
                     "having a look down the inside"}},
        {PG_EVENT10, {"Oh, a crash!", "straight into the barrier", "that's a heavy impact",
                      "a big accident there"}},
        {PG_EVENT11, {"What a way to win", "The winner, and a fine drive",
                      "Victory, and the champagne awaits", "A superb victory"}},
        {PG_EVENT12, {"A finish in the points", "A good points finish", "Some useful points there",
                      "That's a points scoring finish"}},
        {PG_EVENT13, {"A great drive up through the field", "Made up a lot of places today",
                      "A storming drive", "Gained plenty of places"}},
        {PG_EVENT14, {"A disappointing result", "Not the race he wanted", "A day to forget",
                      "He'll want to forget this one"}},
        {PG_EVENT15, {"Two laps to go", "Two laps remaining", "Just two laps left",
                      "Two more laps to run"}},
        {PG_EVENT16, {"Into the final lap", "Last lap now", "One lap to go",
                      "Just one lap remaining"}},
        {PG_EVENT20, {"moves up a place", "gains a position", "makes the pass",
                      "through into a higher place"}},
        {PG_EVENT21, {"loses a place", "drops back a position", "has been passed",
                      "slips down the order"}},
        {PG_EVENT22, {"moves into the top six", "now in the points", "up into the points places",
                      "into the top six"}},
        {PG_EVENT23, {"takes the lead!", "into the lead!", "leads the race now!",
                      "is the new leader!"}},
        {PG_EVENT24, {"right on the gearbox of the car ahead", "closing right in",
                      "the gap is down to nothing", "all over the back of him"}},
        {PG_EVENT25, {"a brilliant drive", "driving superbly", "a champion's drive",
                      "what talent"}},
        {PG_EVENT26, {"up on the first split", "quicker through the first sector",
                      "down at the first split", "slower through the first sector"}},
        {PG_EVENT27, {"faster at the second split", "gaining in the second sector",
                      "losing time at the second split", "slower in the second sector"}},
        {PG_EVENT28, {"losing time on that lap", "the lap times are dropping off",
                      "that lap was slower", "the gap is growing"}},
        {PG_EVENT29, {"a quicker lap", "the lap times are coming down", "closing the gap",
                      "gaining time now"}},
        {PG_EVENT31, {"is coming into the pits", "heading for the pit lane", "pits this lap",
                      "in for a pit stop"}},
        {PG_EVENT32, {"the crew get to work", "the mechanics are on the car",
                      "new tyres going on", "fuel and tyres"}},
        {PG_EVENT33, {"repairs and new tyres", "they're fixing the damage",
                      "work on the damaged car", "the tyres were worn out"}},
        {PG_EVENT34, {"and back out on the track", "out of the pit lane", "rejoins the race",
                      "a good stop, and away"}},
        {PG_EVENT35, {"a slow pit stop", "that stop took too long", "losing time in the pits",
                      "a problem in the pits"}},
        {PG_EVENT36, {"The crowd is on its feet", "The fans are loving this",
                      "Listen to the crowd", "A great atmosphere here"}},
        {PG_EVENT37, {"a new fastest lap", "top of the time sheets",
                      "provisional pole position", "the quickest lap so far"}},
        {PG_EVENT38, {"sideways!", "a big slide", "on the ragged edge", "the car is stepping out"}},
        {PG_EVENT39, {"Let's look at the race"}},
        {PG_EVENT42, {"Extended play!"}},
        {PG_EVENT43, {"Time is up!"}},
        {PG_FAST_TIME, {"Watch the clock"}},
        {PG_RUNNING_ORDER_INTRO, {"Here's the running order"}},
        {PG_WEATHER_REMARKS, {"A dry track today", "Perfect conditions out there",
                              "Rain is falling on the circuit", "It's very wet out there"}},
        {PG_CONNECTOR_A, {"And", "Now", "Look at this", "Well", "Here's", "And now", "Oh",
                          "See this", "Wow", "Yes", "And look", "Right", "Just look", "Hey",
                          "Watch this"}},
        {PG_CONNECTOR_B, {"Meanwhile", "So", "It seems", "Mind you", "Well now", "Over here",
                          "And there", "Also", "In the meantime", "Then", "Of course",
                          "Right now", "Ah", "Now then", "Indeed"}},
        {PG_REMARK1, {"What a race!"}},
        {PG_REMARK2, {"This is fantastic racing!"}},
        {PG_REMARK3, {"The field has settled down"}},
        {PG_REMARK4, {"Incredible stuff!"}},
        {PG_REMARK5, {"A quiet spell in the race"}},
        {PG_REMARK6, {"Not much happening at the moment"}},
        {PG_REMARK7, {"Nobody wants to give way!"}},
        {PG_REMARK8, {"They're really going for it!"}},
        {PG_REMARK9, {"Steady driving out there"}},
        {PG_REMARK10, {"Plenty of action today"}},
        {PG_REMARK11, {"It's getting interesting"}},
        {PG_REMARK12, {"The pace is hotting up"}},
    },
};

// The feminine ordinals suit both lists, as they go with a gear and with "place" or "position":
// "En {o} position" gives "En deuxième position". Most event groups have two variants and so
// repeat twice as often as four would. PG_EVENT26 and PG_EVENT27 keep four because their first two
// lines mean faster and their last two slower; cutting them to two would turn slower entries into
// faster ones. The order template D is the bare ordinal, so its text is a single word such as
// "troisième".
const Words FRENCH = {
    "fr",
    "{N}", "{S}", "{N}", "{S} sur la {T}", "voilà {S}", "la {T}", "la voiture {T}",
    "{N} remporte la course !", "pour {T}",
    "Manche {n}", "ici à {C}", "le {E}", "Bienvenue à {C}, pour le {E}", "Position {n}",
    {"première", "deuxième", "troisième", "quatrième", "cinquième", "sixième", "septième"},
    "en {o}", "il passe en {o}", "il monte en {o}", "il rétrograde en {o}",
    {"première", "deuxième", "troisième", "quatrième", "cinquième", "sixième"},
    "En {o} position", "{o} place", "{o}",
    {
        {PG_START_CALL_A, {"Les voitures sont sur la grille", "Les feux s'allument",
                           "Les moteurs hurlent, prêts à partir", "Attention, le départ approche"}},
        {PG_START_CALL_B, {"Et c'est parti !", "Allez, allez !", "Feux éteints, ils sont partis !",
                           "La course est lancée !"}},
        {PG_SESSION_PHRASES_A, {"Ils passent la ligne, le premier tour commence", "Le premier tour commence",
                                "Un départ propre", "Un bon envol depuis la grille"}},
        {PG_SESSION_PHRASES_B, {"Tout le monde est parti", "Le peloton plonge vers le premier virage",
                                "arrêté sur la piste", "la voiture ne bouge plus"}},
        {PG_SESSION_PHRASES_C, {"Le peloton s'étire", "Toujours très groupés",
                                "Tout le monde est passé", "Pas d'incident au premier tour"}},
        {PG_EVENT0, {"Quelle course !", "Ça bouge dans tous les sens"}},
        {PG_EVENT1, {"bloque les roues avant", "un gros blocage de roues"}},
        {PG_EVENT2, {"le moteur hurle", "il pousse son moteur à fond"}},
        {PG_EVENT3, {"contact entre les voitures", "ils se sont touchés"}},
        {PG_EVENT4, {"et il revient sur la piste", "il rattrape bien sa voiture"}},
        {PG_EVENT5, {"pied au plancher", "à fond maintenant"}},
        {PG_EVENT6, {"gros freinage", "il freine très tard"}},
        {PG_EVENT7, {"Oh, grosse frayeur", "Il a failli partir"}},
        {PG_EVENT8, {"côte à côte", "roue contre roue"}},
        {PG_EVENT9, {"il cherche l'ouverture", "il tente de passer"}},
        {PG_EVENT10, {"Oh, un accident !", "droit dans le mur"}},
        {PG_EVENT11, {"Quelle victoire !", "Une victoire superbe"}},
        {PG_EVENT12, {"Une arrivée dans les points", "De précieux points"}},
        {PG_EVENT13, {"Une belle remontée", "Il a gagné beaucoup de places"}},
        {PG_EVENT14, {"Un résultat décevant", "Une journée à oublier"}},
        {PG_EVENT15, {"Plus que deux tours", "Encore deux tours"}},
        {PG_EVENT16, {"Dernier tour", "Plus qu'un tour"}},
        {PG_EVENT20, {"gagne une place", "réussit le dépassement"}},
        {PG_EVENT21, {"perd une place", "se fait dépasser"}},
        {PG_EVENT22, {"entre dans les six premiers", "dans les points maintenant"}},
        {PG_EVENT23, {"prend la tête !", "en tête de la course !"}},
        {PG_EVENT24, {"colle à la voiture de devant", "l'écart est nul"}},
        {PG_EVENT25, {"un pilotage brillant", "quel talent"}},
        {PG_EVENT26, {"plus rapide au premier intermédiaire", "en avance au premier secteur",
                      "plus lent au premier intermédiaire", "en retard au premier secteur"}},
        {PG_EVENT27, {"plus rapide au second intermédiaire", "gagne du temps au second secteur",
                      "plus lent au second intermédiaire", "perd du temps au second secteur"}},
        {PG_EVENT28, {"perd du temps sur ce tour", "l'écart se creuse"}},
        {PG_EVENT29, {"un tour plus rapide", "il revient"}},
        {PG_EVENT31, {"rentre aux stands", "prend la voie des stands"}},
        {PG_EVENT32, {"les mécaniciens s'activent", "pneus neufs et carburant"}},
        {PG_EVENT33, {"réparations et pneus neufs", "on répare les dégâts"}},
        {PG_EVENT34, {"et il repart en piste", "sortie des stands"}},
        {PG_EVENT35, {"un arrêt trop long", "il perd du temps aux stands"}},
        {PG_EVENT36, {"Le public est debout", "Quelle ambiance"}},
        {PG_EVENT37, {"un nouveau meilleur tour", "en tête des temps", "pole position provisoire",
                      "le tour le plus rapide"}},
        {PG_EVENT38, {"en glisse !", "une grosse glissade"}},
        {PG_EVENT39, {"Regardons la course"}},
        {PG_EVENT42, {"Temps prolongé !"}},
        {PG_EVENT43, {"Temps écoulé !"}},
        {PG_FAST_TIME, {"Regardez le chrono"}},
        {PG_RUNNING_ORDER_INTRO, {"Voici le classement"}},
        {PG_WEATHER_REMARKS, {"Une piste sèche aujourd'hui", "Des conditions parfaites",
                              "La pluie tombe sur le circuit", "La piste est très mouillée"}},
        {PG_CONNECTOR_A, {"Et", "Maintenant", "Regardez", "Eh bien", "Voici", "Et maintenant",
                          "Oh", "Attention", "Ouah", "Oui", "Et regardez", "Bon", "Regardez-moi ça",
                          "Hé", "Voyez"}},
        {PG_CONNECTOR_B, {"Pendant ce temps", "Alors", "On dirait que", "Cela dit", "Eh bien",
                          "Par ici", "Et là", "Aussi", "Entre-temps", "Puis", "Bien sûr",
                          "En ce moment", "Ah", "Bon alors", "En effet"}},
        {PG_REMARK1, {"Quelle course !"}},
        {PG_REMARK2, {"Une bagarre fantastique !"}},
        {PG_REMARK3, {"La course s'est calmée"}},
        {PG_REMARK4, {"Incroyable !"}},
        {PG_REMARK5, {"Un moment calme"}},
        {PG_REMARK6, {"Pas grand-chose en ce moment"}},
        {PG_REMARK7, {"Personne ne veut céder !"}},
        {PG_REMARK8, {"Ils attaquent vraiment !"}},
        {PG_REMARK9, {"Un pilotage régulier"}},
        {PG_REMARK10, {"Beaucoup d'action aujourd'hui"}},
        {PG_REMARK11, {"Ça devient intéressant"}},
        {PG_REMARK12, {"Le rythme s'accélère"}},
    },
};

// The ordinals are written in the form that stands directly before "Gang" and "Platz", so "{o}
// Gang" gives "zweiter Gang" and "{o} Platz" gives "zweiter Platz", later raised to "Zweiter
// Platz". As in the other tables, the split-time groups list the faster pair before the slower
// pair, PG_SESSION_PHRASES_B has two lines on the start followed by two on a stopped car, and the
// weather has its dry pair first.
const Words GERMAN = {
    "de",
    "{N}", "{S}", "{N}", "{S} im {T}", "da ist {S}", "der {T}", "der {T} Wagen",
    "{N} gewinnt das Rennen!", "für {T}",
    "Lauf {n}", "hier in {C}", "der {E}", "Willkommen in {C}, zum {E}", "Platz {n}",
    {"erster", "zweiter", "dritter", "vierter", "fünfter", "sechster", "siebter"},
    "{o} Gang", "im {o}n", "hoch in den {o}n", "runter in den {o}n",
    {"erster", "zweiter", "dritter", "vierter", "fünfter", "sechster"},
    "Als {o}", "{o} Platz", "Auf dem {o}n Platz",
    {
        {PG_START_CALL_A, {"Die Wagen stehen in der Startaufstellung", "Die Ampeln gehen an",
                           "Die Motoren heulen auf", "Gleich geht es los"}},
        {PG_START_CALL_B, {"Und sie sind weg!", "Los, los, los!", "Die Ampeln sind aus, und los!",
                           "Das Rennen läuft!"}},
        {PG_SESSION_PHRASES_A, {"Über die Linie, die erste Runde beginnt", "Die erste Runde läuft",
                                "Ein sauberer Start", "Ein guter Start aus der Aufstellung"}},
        {PG_SESSION_PHRASES_B, {"Alle sind gut weggekommen", "Das Feld stürmt in die erste Kurve",
                                "steht auf der Strecke", "der Wagen bewegt sich nicht"}},
        {PG_SESSION_PHRASES_C, {"Das Feld zieht sich auseinander", "Noch dicht beisammen",
                                "Alle sind durch", "Keine Probleme in der ersten Runde"}},
        {PG_EVENT0, {"Was für ein Rennen!", "Hier ist alles los"}},
        {PG_EVENT1, {"blockiert die Vorderräder", "ein Bremsplatten"}},
        {PG_EVENT2, {"der Motor kreischt", "voll im Begrenzer"}},
        {PG_EVENT3, {"Berührung zwischen den Wagen", "sie haben sich berührt"}},
        {PG_EVENT4, {"und zurück auf der Strecke", "fängt ihn gut ab"}},
        {PG_EVENT5, {"Vollgas", "der Fuß bleibt unten"}},
        {PG_EVENT6, {"hart auf der Bremse", "bremst sehr spät"}},
        {PG_EVENT7, {"Oh, das war knapp", "Fast verloren"}},
        {PG_EVENT8, {"Seite an Seite", "Rad an Rad"}},
        {PG_EVENT9, {"sucht eine Lücke", "versucht vorbeizukommen"}},
        {PG_EVENT10, {"Oh, ein Unfall!", "direkt in die Mauer"}},
        {PG_EVENT11, {"Was für ein Sieg!", "Ein großartiger Sieg"}},
        {PG_EVENT12, {"Ins Ziel in den Punkten", "Wichtige Punkte"}},
        {PG_EVENT13, {"Eine tolle Aufholjagd", "Viele Plätze gutgemacht"}},
        {PG_EVENT14, {"Ein enttäuschendes Ergebnis", "Ein Tag zum Vergessen"}},
        {PG_EVENT15, {"Noch zwei Runden", "Zwei Runden vor Schluss"}},
        {PG_EVENT16, {"Letzte Runde", "Noch eine Runde"}},
        {PG_EVENT20, {"gewinnt einen Platz", "geht vorbei"}},
        {PG_EVENT21, {"verliert einen Platz", "wird überholt"}},
        {PG_EVENT22, {"jetzt unter den ersten sechs", "jetzt in den Punkten"}},
        {PG_EVENT23, {"übernimmt die Führung!", "führt jetzt das Rennen!"}},
        {PG_EVENT24, {"direkt am Getriebe des Vordermanns", "der Abstand ist weg"}},
        {PG_EVENT25, {"eine brillante Fahrt", "was für ein Talent"}},
        {PG_EVENT26, {"schneller bei der ersten Zwischenzeit", "vorne im ersten Sektor",
                      "langsamer bei der ersten Zwischenzeit", "zurück im ersten Sektor"}},
        {PG_EVENT27, {"schneller bei der zweiten Zwischenzeit", "gewinnt im zweiten Sektor",
                      "langsamer bei der zweiten Zwischenzeit", "verliert im zweiten Sektor"}},
        {PG_EVENT28, {"verliert Zeit in dieser Runde", "der Abstand wächst"}},
        {PG_EVENT29, {"eine schnellere Runde", "holt auf"}},
        {PG_EVENT31, {"kommt an die Box", "biegt in die Boxengasse"}},
        {PG_EVENT32, {"die Mechaniker legen los", "neue Reifen und Benzin"}},
        {PG_EVENT33, {"Reparatur und neue Reifen", "der Schaden wird behoben"}},
        {PG_EVENT34, {"und zurück auf der Strecke", "raus aus der Boxengasse"}},
        {PG_EVENT35, {"ein langsamer Boxenstopp", "verliert Zeit an der Box"}},
        {PG_EVENT36, {"Die Zuschauer sind aufgesprungen", "Was für eine Stimmung"}},
        {PG_EVENT37, {"eine neue schnellste Runde", "an der Spitze der Zeitenliste",
                      "vorläufige Pole Position", "die schnellste Runde bisher"}},
        {PG_EVENT38, {"quer!", "ein großer Rutscher"}},
        {PG_EVENT39, {"Schauen wir auf das Rennen"}},
        {PG_EVENT42, {"Verlängerung!"}},
        {PG_EVENT43, {"Die Zeit ist um!"}},
        {PG_FAST_TIME, {"Ein Blick auf die Uhr"}},
        {PG_RUNNING_ORDER_INTRO, {"Hier ist die Reihenfolge"}},
        {PG_WEATHER_REMARKS, {"Eine trockene Strecke heute", "Perfekte Bedingungen",
                              "Es regnet auf der Strecke", "Es ist sehr nass da draußen"}},
        {PG_CONNECTOR_A, {"Und", "Jetzt", "Schauen Sie", "Na", "Hier ist", "Und jetzt", "Oh",
                          "Achtung", "Wow", "Ja", "Und schauen Sie", "So", "Sehen Sie nur", "He",
                          "Passen Sie auf"}},
        {PG_CONNECTOR_B, {"Inzwischen", "Also", "Es scheint", "Allerdings", "Nun", "Hier drüben",
                          "Und da", "Auch", "Unterdessen", "Dann", "Natürlich", "Gerade jetzt",
                          "Ah", "Nun denn", "Tatsächlich"}},
        {PG_REMARK1, {"Was für ein Rennen!"}},
        {PG_REMARK2, {"Fantastischer Rennsport!"}},
        {PG_REMARK3, {"Das Feld hat sich beruhigt"}},
        {PG_REMARK4, {"Unglaublich!"}},
        {PG_REMARK5, {"Eine ruhige Phase im Rennen"}},
        {PG_REMARK6, {"Im Moment passiert nicht viel"}},
        {PG_REMARK7, {"Keiner will nachgeben!"}},
        {PG_REMARK8, {"Die geben wirklich alles!"}},
        {PG_REMARK9, {"Gleichmäßige Fahrt da draußen"}},
        {PG_REMARK10, {"Viel Action heute"}},
        {PG_REMARK11, {"Es wird spannend"}},
        {PG_REMARK12, {"Das Tempo zieht an"}},
    },
};

// The two ordinal lists differ in gender: "sube a {o}" gives "sube a segunda" for a gear, while
// "{o} puesto" gives "segundo puesto" for a place. Swapping the lists would still compile and only
// be heard as wrong grammar. The opening marks such as "¡" are plain text to Fill, so "¡{N} gana
// la carrera!" keeps its mark in front of the inserted name.
const Words SPANISH = {
    "es",
    "{N}", "{S}", "{N}", "{S} con el {T}", "ahí va {S}", "el {T}", "el coche {T}",
    "¡{N} gana la carrera!", "para {T}",
    "Prueba {n}", "aquí en {C}", "el {E}", "Bienvenidos a {C}, para el {E}", "Posición {n}",
    {"primera", "segunda", "tercera", "cuarta", "quinta", "sexta", "séptima"},
    "en {o}", "mete {o}", "sube a {o}", "reduce a {o}",
    {"primero", "segundo", "tercero", "cuarto", "quinto", "sexto"},
    "En {o} lugar", "{o} puesto", "{o}",
    {
        {PG_START_CALL_A, {"Los coches están en la parrilla", "Se encienden las luces",
                           "Rugen los motores", "Atención, la salida está cerca"}},
        {PG_START_CALL_B, {"¡Y salen!", "¡Vamos, vamos!", "¡Se apagan las luces y salen!",
                           "¡Empieza la carrera!"}},
        {PG_SESSION_PHRASES_A, {"Cruzan la línea, empieza la primera vuelta", "Empieza la primera vuelta",
                                "Una salida limpia", "Una buena salida desde la parrilla"}},
        {PG_SESSION_PHRASES_B, {"Todos han salido", "El pelotón entra en la primera curva",
                                "parado en la pista", "el coche no se mueve"}},
        {PG_SESSION_PHRASES_C, {"El pelotón se estira", "Todavía muy juntos",
                                "Todos han pasado", "Sin problemas en la primera vuelta"}},
        {PG_EVENT0, {"¡Qué carrera!", "Está pasando de todo"}},
        {PG_EVENT1, {"bloquea las ruedas delanteras", "un gran bloqueo"}},
        {PG_EVENT2, {"el motor está rugiendo", "al límite de vueltas"}},
        {PG_EVENT3, {"contacto entre los coches", "se han tocado"}},
        {PG_EVENT4, {"y vuelve a la pista", "lo controla bien"}},
        {PG_EVENT5, {"a fondo", "pie a fondo"}},
        {PG_EVENT6, {"frena fuerte", "frena muy tarde"}},
        {PG_EVENT7, {"Uy, qué susto", "Casi lo pierde"}},
        {PG_EVENT8, {"lado a lado", "rueda con rueda"}},
        {PG_EVENT9, {"busca un hueco", "intenta adelantar"}},
        {PG_EVENT10, {"¡Oh, un accidente!", "directo contra el muro"}},
        {PG_EVENT11, {"¡Qué victoria!", "Una victoria magnífica"}},
        {PG_EVENT12, {"Termina en los puntos", "Unos puntos valiosos"}},
        {PG_EVENT13, {"Una gran remontada", "Ha ganado muchos puestos"}},
        {PG_EVENT14, {"Un resultado decepcionante", "Un día para olvidar"}},
        {PG_EVENT15, {"Quedan dos vueltas", "Dos vueltas para el final"}},
        {PG_EVENT16, {"Última vuelta", "Queda una vuelta"}},
        {PG_EVENT20, {"gana una posición", "consigue adelantar"}},
        {PG_EVENT21, {"pierde una posición", "le han adelantado"}},
        {PG_EVENT22, {"entra entre los seis primeros", "ya está en los puntos"}},
        {PG_EVENT23, {"¡se pone en cabeza!", "¡lidera la carrera!"}},
        {PG_EVENT24, {"pegado al coche de delante", "la distancia es mínima"}},
        {PG_EVENT25, {"una conducción brillante", "qué talento"}},
        {PG_EVENT26, {"más rápido en el primer parcial", "mejora en el primer sector",
                      "más lento en el primer parcial", "pierde en el primer sector"}},
        {PG_EVENT27, {"más rápido en el segundo parcial", "mejora en el segundo sector",
                      "más lento en el segundo parcial", "pierde en el segundo sector"}},
        {PG_EVENT28, {"pierde tiempo en esta vuelta", "la distancia crece"}},
        {PG_EVENT29, {"una vuelta más rápida", "se acerca"}},
        {PG_EVENT31, {"entra en boxes", "va hacia el carril de boxes"}},
        {PG_EVENT32, {"los mecánicos se ponen a trabajar", "neumáticos nuevos y combustible"}},
        {PG_EVENT33, {"reparaciones y neumáticos nuevos", "arreglan los daños"}},
        {PG_EVENT34, {"y vuelve a la pista", "sale de boxes"}},
        {PG_EVENT35, {"una parada lenta", "pierde tiempo en boxes"}},
        {PG_EVENT36, {"El público está en pie", "Qué ambiente"}},
        {PG_EVENT37, {"una nueva vuelta rápida", "el mejor tiempo", "pole provisional",
                      "la vuelta más rápida hasta ahora"}},
        {PG_EVENT38, {"¡de lado!", "un gran derrape"}},
        {PG_EVENT39, {"Veamos la carrera"}},
        {PG_EVENT42, {"¡Tiempo extra!"}},
        {PG_EVENT43, {"¡Se acabó el tiempo!"}},
        {PG_FAST_TIME, {"Atención al cronómetro"}},
        {PG_RUNNING_ORDER_INTRO, {"Así va la carrera"}},
        {PG_WEATHER_REMARKS, {"Hoy la pista está seca", "Condiciones perfectas",
                              "Llueve sobre el circuito", "La pista está muy mojada"}},
        {PG_CONNECTOR_A, {"Y", "Ahora", "Miren esto", "Bueno", "Aquí está", "Y ahora", "Oh",
                          "Atención", "Guau", "Sí", "Y miren", "Vale", "Miren", "Eh",
                          "Fíjense"}},
        {PG_CONNECTOR_B, {"Mientras tanto", "Así que", "Parece que", "Eso sí", "Pues bien",
                          "Por aquí", "Y allí", "También", "Entretanto", "Luego", "Claro",
                          "Ahora mismo", "Ah", "Pues", "En efecto"}},
        {PG_REMARK1, {"¡Qué carrera!"}},
        {PG_REMARK2, {"¡Una lucha fantástica!"}},
        {PG_REMARK3, {"La carrera se ha calmado"}},
        {PG_REMARK4, {"¡Increíble!"}},
        {PG_REMARK5, {"Un momento tranquilo"}},
        {PG_REMARK6, {"No pasa mucho ahora"}},
        {PG_REMARK7, {"¡Nadie quiere ceder!"}},
        {PG_REMARK8, {"¡Van a por todas!"}},
        {PG_REMARK9, {"Conducción constante"}},
        {PG_REMARK10, {"Mucha acción hoy"}},
        {PG_REMARK11, {"Se pone interesante"}},
        {PG_REMARK12, {"El ritmo sube"}},
    },
};

// Gears and places share the feminine form, so "scala in {o}" gives "scala in seconda" and "{o}
// posizione" gives "seconda posizione". The team templates carry the article themselves, as in
// "sulla {T}" and "per la {T}", because the roster name is inserted bare. The group lists follow
// the order used by the other languages: faster before slower, dry before wet.
const Words ITALIAN = {
    "it",
    "{N}", "{S}", "{N}", "{S} sulla {T}", "ecco {S}", "la {T}", "la vettura {T}",
    "{N} vince la gara!", "per la {T}",
    "Prova {n}", "qui a {C}", "il {E}", "Benvenuti a {C}, per il {E}", "Posizione {n}",
    {"prima", "seconda", "terza", "quarta", "quinta", "sesta", "settima"},
    "in {o}", "mette la {o}", "sale in {o}", "scala in {o}",
    {"prima", "seconda", "terza", "quarta", "quinta", "sesta"},
    "In {o} posizione", "{o} posizione", "{o}",
    {
        {PG_START_CALL_A, {"Le vetture sono sulla griglia", "Si accendono i semafori",
                           "Ruggiscono i motori", "Attenzione, la partenza è vicina"}},
        {PG_START_CALL_B, {"E partono!", "Via, via, via!", "Semafori spenti, e via!",
                           "La gara è iniziata!"}},
        {PG_SESSION_PHRASES_A, {"Passano la linea, inizia il primo giro", "Comincia il primo giro",
                                "Una partenza pulita", "Un buono scatto dalla griglia"}},
        {PG_SESSION_PHRASES_B, {"Sono partiti tutti", "Il gruppo entra nella prima curva",
                                "fermo in pista", "la vettura non si muove"}},
        {PG_SESSION_PHRASES_C, {"Il gruppo si allunga", "Ancora tutti vicini",
                                "Tutti sono passati", "Nessun problema al primo giro"}},
        {PG_EVENT0, {"Che gara!", "Succede di tutto"}},
        {PG_EVENT1, {"blocca le ruote anteriori", "un grosso bloccaggio"}},
        {PG_EVENT2, {"il motore urla", "al limitatore"}},
        {PG_EVENT3, {"contatto tra le vetture", "si sono toccati"}},
        {PG_EVENT4, {"e rientra in pista", "la riprende bene"}},
        {PG_EVENT5, {"a tutto gas", "piede giù"}},
        {PG_EVENT6, {"frenata decisa", "frena molto tardi"}},
        {PG_EVENT7, {"Oh, che spavento", "Quasi la perde"}},
        {PG_EVENT8, {"fianco a fianco", "ruota a ruota"}},
        {PG_EVENT9, {"cerca un varco", "prova a passare"}},
        {PG_EVENT10, {"Oh, un incidente!", "dritto contro il muro"}},
        {PG_EVENT11, {"Che vittoria!", "Una vittoria splendida"}},
        {PG_EVENT12, {"Arriva a punti", "Punti preziosi"}},
        {PG_EVENT13, {"Una grande rimonta", "Ha guadagnato molte posizioni"}},
        {PG_EVENT14, {"Un risultato deludente", "Una giornata da dimenticare"}},
        {PG_EVENT15, {"Mancano due giri", "Ancora due giri"}},
        {PG_EVENT16, {"Ultimo giro", "Manca un giro"}},
        {PG_EVENT20, {"guadagna una posizione", "completa il sorpasso"}},
        {PG_EVENT21, {"perde una posizione", "è stato superato"}},
        {PG_EVENT22, {"entra nei primi sei", "ora è a punti"}},
        {PG_EVENT23, {"passa in testa!", "guida la gara!"}},
        {PG_EVENT24, {"incollato alla vettura davanti", "il distacco è nullo"}},
        {PG_EVENT25, {"una guida brillante", "che talento"}},
        {PG_EVENT26, {"più veloce al primo intertempo", "guadagna nel primo settore",
                      "più lento al primo intertempo", "perde nel primo settore"}},
        {PG_EVENT27, {"più veloce al secondo intertempo", "guadagna nel secondo settore",
                      "più lento al secondo intertempo", "perde nel secondo settore"}},
        {PG_EVENT28, {"perde tempo in questo giro", "il distacco aumenta"}},
        {PG_EVENT29, {"un giro più veloce", "si avvicina"}},
        {PG_EVENT31, {"rientra ai box", "entra nella corsia dei box"}},
        {PG_EVENT32, {"i meccanici al lavoro", "gomme nuove e benzina"}},
        {PG_EVENT33, {"riparazioni e gomme nuove", "sistemano i danni"}},
        {PG_EVENT34, {"e torna in pista", "esce dai box"}},
        {PG_EVENT35, {"una sosta lenta", "perde tempo ai box"}},
        {PG_EVENT36, {"Il pubblico è in piedi", "Che atmosfera"}},
        {PG_EVENT37, {"un nuovo giro più veloce", "in testa ai tempi", "pole provvisoria",
                      "il giro più veloce finora"}},
        {PG_EVENT38, {"di traverso!", "una grossa sbandata"}},
        {PG_EVENT39, {"Guardiamo la gara"}},
        {PG_EVENT42, {"Tempo supplementare!"}},
        {PG_EVENT43, {"Tempo scaduto!"}},
        {PG_FAST_TIME, {"Occhio al cronometro"}},
        {PG_RUNNING_ORDER_INTRO, {"Ecco la classifica"}},
        {PG_WEATHER_REMARKS, {"Pista asciutta oggi", "Condizioni perfette",
                              "Piove sul circuito", "La pista è molto bagnata"}},
        {PG_CONNECTOR_A, {"E", "Ora", "Guardate", "Beh", "Ecco", "E ora", "Oh", "Attenzione",
                          "Caspita", "Sì", "E guardate", "Bene", "Guardate qui", "Ehi",
                          "Occhio"}},
        {PG_CONNECTOR_B, {"Intanto", "Allora", "Sembra che", "Però", "Ebbene", "Qui",
                          "E lì", "Anche", "Nel frattempo", "Poi", "Certo", "Proprio ora", "Ah",
                          "Dunque", "Infatti"}},
        {PG_REMARK1, {"Che gara!"}},
        {PG_REMARK2, {"Una lotta fantastica!"}},
        {PG_REMARK3, {"La gara si è calmata"}},
        {PG_REMARK4, {"Incredibile!"}},
        {PG_REMARK5, {"Un momento tranquillo"}},
        {PG_REMARK6, {"Non succede molto ora"}},
        {PG_REMARK7, {"Nessuno vuole cedere!"}},
        {PG_REMARK8, {"Stanno dando tutto!"}},
        {PG_REMARK9, {"Guida regolare"}},
        {PG_REMARK10, {"Tanta azione oggi"}},
        {PG_REMARK11, {"Si fa interessante"}},
        {PG_REMARK12, {"Il ritmo sale"}},
    },
};

// Picks the word table for a language number. It returns a reference to a table that lives as long
// as the program, so callers may hold on to it. The tables contain maps and vectors and are built
// during static initialisation, so this must not be called from another source file's static
// initialiser, which might run first.
const Words& WordsOf(int language) {
    switch (language) {
        case 1: return FRENCH;
        case 2: return GERMAN;
        case 3: return SPANISH;
        case 4: return ITALIAN;
        // Covers 0, 5 and anything out of range. The fallback applies to the words alone:
        // CommentaryScript still passes the original number to the layout lookups, so it must be a
        // language that PHRASE_GROUP_ROWS knows.
        default: return ENGLISH;
    }
}

// "VELOCE ARGENTO" as "Veloce Argento".
std::string TitleCase(const char* upper) {
    // A null name becomes an empty string, as building a std::string from a null pointer is
    // undefined.
    std::string out = upper ? upper : "";
    // True while the next character begins a word; it starts out true so that the first letter is
    // raised.
    bool start = true;
    for (char& c : out) {
        // The toupper and tolower functions accept values of unsigned char or EOF. Where char is
        // signed, a byte above 127 would reach them as a negative number without this cast, which
        // is undefined.
        const auto u = static_cast<unsigned char>(c);
        // The letters within a word are lowered as well as the first one raised, so the result
        // doesn't depend on how the input was cased: "RED LINE" and "red line" both give "Red
        // Line".
        c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
        // A space or a hyphen starts a new word and no other character does. "NORTH-WEST" becomes
        // "North-West", while an apostrophe leaves the next letter small, so "D'ORO" becomes
        // "D'oro".
        start = c == ' ' || c == '-';
    }
    return out;
}

// Replaces each {x} in a template with the value listed for the letter x, in a single pass from
// left to right. Inserted values aren't scanned again, so braces inside a name would come through
// as they are. With S as "Smith" and T as "Red Line", "{S} in the {T}" gives "Smith in the Red
// Line". The template must not be null.
std::string Fill(const char* text, const std::vector<std::pair<char, std::string>>& values) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // The tests run in this order so that nothing past the terminator is read: p[2] is looked
        // at only once p[1] is known not to be the end. A brace that isn't closed after exactly
        // one character fails the test and is copied as ordinary text.
        if (p[0] == '{' && p[1] && p[2] == '}') {
            // The search doesn't stop at the first match, so a key listed twice would insert both
            // values, and a key that isn't listed inserts nothing. Callers therefore give each
            // letter once and supply all the letters their templates use.
            for (const auto& [key, value] : values)
                if (key == p[1]) out += value;
            // Steps over the letter and lands on the closing brace; the loop's own increment then
            // moves past it.
            p += 2;
        } else {
            // Text is copied byte by byte, which keeps accented letters whole although they take
            // several bytes in UTF-8.
            out += *p;
        }
    }
    return out;
}

// Joins the title-cased parts of a driver's name with single spaces. The space before the surname
// is added whatever the first name holds, so the result is well formed when the roster entry has a
// first name.
std::string FullName(const DriverRosterEntry& d) {
    std::string name = TitleCase(d.First);
    // A null and an empty middle name both count as none; without the test, an empty one would
    // leave two spaces between the first name and the surname.
    if (d.Middle && *d.Middle) {
        name += ' ';
        name += TitleCase(d.Middle);
    }
    name += ' ';
    name += TitleCase(d.Surname);
    return name;
}

}  // namespace

// Gives the voice that goes with CommentaryScript's text for the same language number. The result
// points to a string literal, so the caller must not free it.
const char* CommentaryVoiceName(int language) {
    // Language 5 is tested before the table lookup because WordsOf would return the English table
    // for it, and with that the voice "en".
    return language == 5 ? "en-us" : WordsOf(language).voice;
}

// Builds all the lines for one language. Names from the rosters and the circuit table, numbers and
// ordinals are put into the templates first, then the fixed phrases are spread over their groups,
// and at the end everything is sorted by entry number. The words come from WordsOf, but the entry
// numbers come from the layout of the language number itself, so 0 and 5 can say the same words at
// different entries. The roster and circuit indexes double as positions in their groups, so
// reordering a roster moves its lines to other entries.
std::vector<ScriptLine> CommentaryScript(int language) {
    // Both rosters are set up before anything else because the driver loop reads the two of them
    // together and the team loop reads the second again.
    InitDriverRoster();
    InitTeamRoster();
    const Words& w = WordsOf(language);
    // Language 5 is the sixth layout. Apart from the entry numbers, the weather group is the one
    // place below where it is treated differently.
    const bool five = language == 5;
    std::vector<ScriptLine> script;
    // Adds one line at position k of group g. With a group that starts at entry 120, k = 3 gives
    // entry 123. Nothing here compares k with the group's size, so the loops must stay within the
    // layout: one step too far would write to the entry of whatever group comes next.
    auto put = [&](PhraseGroup g, uint32_t k, std::string text, bool perRace) {
        // Looked up by the language number and not by the word table, which is what keeps language
        // 5 in its own layout although it uses the English words.
        const uint32_t first = PHRASE_GROUP_ROWS[g].First(language);
        // The entry number is narrowed to 16 bits, so first + k must stay below 65536. The text
        // was taken by value and can be moved into the script without a second copy.
        script.push_back({static_cast<uint16_t>(first + k), perRace, std::move(text)});
    };
    // Six lines per driver, all at the same position d in their six groups, so the roster index
    // alone finds a driver's line in any of them.
    for (uint32_t d = 0; d < DRIVER_COUNT; ++d) {
        const DriverRosterEntry& driver = DriverRoster[d];
        // The values are prepared once and shared by the six templates. A driver whose Team is
        // TEAM_COUNT or more is given the name of team 0, which keeps the index inside TeamRoster.
        const std::vector<std::pair<char, std::string>> v = {
            {'N', FullName(driver)},
            {'S', TitleCase(driver.Surname)},
            {'T', TitleCase(TeamRoster[driver.Team < TEAM_COUNT ? driver.Team : 0].Name)}};
        // The plain name is the one driver line not marked perRace; the four forms and the win
        // call after it are.
        put(PG_DRIVER_NAMES, d, Fill(w.fullName, v), false);
        put(PG_DRIVER_FORM_A, d, Fill(w.formA, v), true);
        put(PG_DRIVER_FORM_B, d, Fill(w.formB, v), true);
        put(PG_DRIVER_FORM_C, d, Fill(w.formC, v), true);
        put(PG_DRIVER_FORM_D, d, Fill(w.formD, v), true);
        put(PG_DRIVER_WINS, d, Fill(w.wins, v), true);
    }
    // The team lines are indexed by the team roster and have no driver to refer to, so {T} is the
    // one value supplied.
    for (uint32_t t = 0; t < TEAM_COUNT; ++t) {
        const std::vector<std::pair<char, std::string>> v = {{'T', TitleCase(TeamRoster[t].Name)}};
        put(PG_TEAM_FORM_A, t, Fill(w.teamA, v), true);
        put(PG_TEAM_FORM_B, t, Fill(w.teamB, v), true);
        put(PG_WINNER_TEAMS, t, Fill(w.winnerTeam, v), true);
    }
    // Seventeen rows of the circuit table, each giving a round line and three intros at position
    // c. The count is fixed here, so it has to change together with the table and the four groups.
    for (uint32_t c = 0; c < 17; ++c) {
        // The row can be null, which the two name values below allow for. The four lines are still
        // written then, with empty names: "Round {n}" is unaffected, while "here at {C}" ends
        // after "at ".
        const CircuitRow* row = CircuitTableRow(static_cast<int32_t>(c));
        // Rounds are spoken from 1 although the rows count from 0: c = 0 gives "Round 1" and c =
        // 16 gives "Round 17".
        const std::vector<std::pair<char, std::string>> v = {
            {'n', std::to_string(c + 1)},
            {'C', TitleCase(row ? row->CircuitName : "")},
            {'E', TitleCase(row ? row->EventName : "")}};
        put(PG_ROUND_NAMES, c, Fill(w.round, v), true);
        put(PG_CIRCUIT_INTRO_A, c, Fill(w.introA, v), true);
        put(PG_CIRCUIT_INTRO_B, c, Fill(w.introB, v), true);
        put(PG_CIRCUIT_INTRO_C, c, Fill(w.introC, v), true);
    }
    // Twenty-six positions, spoken from 1: p = 0 gives "Position 1" and p = 25 gives "Position
    // 26".
    for (uint32_t p = 0; p < 26; ++p)
        put(PG_POSITION_NAMES, p, Fill(w.position, {{'n', std::to_string(p + 1)}}), false);
    // Here g is an index, not the gear's number: g = 0 is first gear and g = 6 is seventh.
    for (uint32_t g = 0; g < 7; ++g) {
        const std::vector<std::pair<char, std::string>> v = {{'o', w.gearOrdinals[g]}};
        put(PG_GEARS_A, g, Fill(w.gearA, v), false);
        put(PG_GEARS_B, g, Fill(w.gearB, v), false);
        // No shift up ends in first gear, so that group starts at second and its positions lie one
        // lower than the index: g = 1, "up to second", goes to position 0, and g = 6, "up to
        // seventh", to position 5. Without the test, g = 0 would wrap round to a huge unsigned
        // position.
        if (g >= 1) put(PG_GEARS_UP, g - 1, Fill(w.gearUp, v), false);
        // No shift down ends in seventh gear, so g = 6 is left out. First gear is the lowest
        // target, so the positions need no offset here: g = 0, "down to first", goes to position 0
        // and g = 5, "down to sixth", to position 5.
        if (g <= 5) put(PG_GEARS_DOWN, g, Fill(w.gearDown, v), false);
    }
    // The three running order groups name the first six places, matching the six place ordinals; p
    // = 0 is first place.
    for (uint32_t p = 0; p < 6; ++p) {
        const std::vector<std::pair<char, std::string>> v = {{'o', w.placeOrdinals[p]}};
        put(PG_RUNNING_ORDER_B, p, Fill(w.orderB, v), false);
        // Held in a variable of its own, unlike the B and D lines, because the first letter is
        // changed before the line is stored.
        std::string c = Fill(w.orderC, v);
        // The template can start with the ordinal, which the tables keep in lower case for use in
        // mid-sentence: "{o} place" gives "second place" and then "Second place". A single byte is
        // changed, which is enough for the ordinals in the tables because they all begin with an
        // unaccented letter. One beginning with an accented letter in UTF-8 would need more than
        // this.
        c[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])));
        put(PG_RUNNING_ORDER_C, p, c, false);
        put(PG_RUNNING_ORDER_D, p, Fill(w.orderD, v), false);
    }
    // Goes through the phrase groups in the order of their PhraseGroup values. That order has no
    // effect on the result, since the script is sorted afterwards.
    for (const auto& [group, lines] : w.groups) {
        // In the sixth layout the weather's last four entries are the next group's first.
        const uint32_t n =
            five && group == PG_WEATHER_REMARKS ? 4u : PHRASE_GROUP_ROWS[group].Count(language);
        // The layout decides how many entries are filled, not the list. A longer list leaves its
        // last variants unused, and a shorter one starts over.
        for (uint32_t k = 0; k < n; ++k) {
            // Two variants over four entries give 0, 1, 0, 1, and a single variant is repeated
            // throughout. The weather group replaces this choice below.
            auto pick = static_cast<uint32_t>(k % lines.size());
            // The weather's wet pair sits at 4-5, or at 2-3 in the sixth layout.
            if (group == PG_WEATHER_REMARKS && lines.size() == 4) {
                // In the sixth layout n is 4, so k = 0 and 1 are dry and 2 and 3 are wet.
                // Elsewhere the halves are four entries long: k = 0 to 3 are dry and 4 to 7 are
                // wet, and the pattern repeats every eight. The plain modulo would put the wet
                // lines at 2 and 3 there, in the dry half.
                const bool wet = five ? (k % 4) >= 2 : (k % 8) >= 4;
                // The wet lines are variants 2 and 3 of the list and the dry ones 0 and 1, with k
                // % 2 alternating inside the pair. Outside the sixth layout k = 0 to 7 therefore
                // picks 0, 1, 0, 1, 2, 3, 2, 3. A weather list of any other length than four
                // doesn't come through here and is simply repeated.
                pick = (wet ? 2 : 0) + (k % 2);
            }
            // These phrases go in as written, without a call to Fill, so a placeholder in a
            // group's text would be kept with its braces. None of them is marked perRace.
            put(group, k, lines[pick], false);
        }
    }
    // The lines were added group by group, so their entry numbers jump about until this point. The
    // sort isn't stable: if two lines had the same entry, either could come first. Entries
    // therefore have to be unique, which is another reason for stopping the weather at four in the
    // sixth layout.
    std::sort(script.begin(), script.end(),
              [](const ScriptLine& a, const ScriptLine& b) { return a.entry < b.entry; });
    return script;
}

}  // namespace tools
