// The front end's texts: 206 entries, each given in English, French, German, Spanish and Italian,
// with a second English wording for some entries when the record's language is the second English
// set. The table is rebuilt at every front-end start, so a language change shows on the next
// visit.
//
// Accented letters are written with the front-end fonts' stand-in characters, which those fonts
// draw as the letter (tools/default_fonts.h keeps the same list):
//   < E acute   > A umlaut   $ U umlaut   * A grave
//   _ e acute   ` e grave    ^ u circumflex   & a acute   { a grave   ! a umlaut   ; o umlaut
//   ? u umlaut  } i acute    ~ i grave   @ o acute   " u acute   [ n tilde   \ c cedilla
// "|" draws the question mark. The fonts have no glyph left for the sharp s, the capitals
// O umlaut and N tilde, or a capital with a grave accent but A grave: German writes "ss", and the
// texts are worded without the others. Capitals keep their accents in French and German; Spanish
// capitals are written without them, as the link screen's "CONEXION" is.
#include "frontend/content/text_table.h"

#include <cstring>

#include "platform/game_record.h"
#include "platform/memory_pool.h"

// Builds the table of front-end texts for one language and hands them out by index. InitTextTables
// runs the four blocks in order; a block passes its rows through AddRows to AddText, which picks
// one wording, copies it into the memory pool and stores the pointer at TextCount. An entry's
// index is therefore nothing but its place in that run, so the blocks have to run first to last,
// starting with the one that clears the table. The language is read from Record while rows are
// added; FrontEndText later looks only at the finished table and turns a null entry into a blank.
const char* TextTable[TEXT_TABLE_SIZE];
// Index the next text will get. AddText stops it at TEXT_TABLE_SIZE and AddTextBlock1 sets it back
// to 0, so a later block run on its own appends wherever the count happens to stand.
uint16_t TextCount = 0;

namespace {

// Also the highest language number the table knows: AddText compares against it to tell a known
// language from an unknown one. A further language needs this limit, a column in TextRow and a
// case in TextInLanguage changed together.
constexpr uint8_t LANGUAGE_SECOND_ENGLISH = 5;

// One entry in all its wordings. Rows are filled by position, so the order of the members is the
// order of the strings in the blocks below, and a string left out in the middle would shift the
// remaining languages by one.
struct TextRow {
    const char* english;
    const char* french;
    const char* german;
    const char* spanish;
    const char* italian;
    // The null default lets a row stop after its five languages; EnglishFor then falls back to the
    // first English wording. The second wording may be quite another word, as with "Twist" and
    // "Center" in BLOCK_3.
    const char* secondEnglish = nullptr;  // the English wording of the second English set
};

// Texts 0 to 63. Neighbouring rows often form one message on two lines, and languages split it
// differently: rows 0 and 1 read "INITIALISING / LINK MODE" in English but "VERBINDUNG / LÄUFT" in
// German. Translate such a pair together. Italian leaves row 54 blank because row 55 holds its
// whole phrase. Equal wordings, such as rows 1 and 6, remain separate entries because each index
// can differ in another language.
constexpr TextRow BLOCK_1[] = {
    // 0
    {"INITIALISING", "LIAISON", "VERBINDUNG", "INICIANDO", "ATTENDERE"},
    {"LINK MODE", "INITIALIS<E", "L>UFT", "CONEXION", "COLLEGAMENTO IN CORSO"},
    {"WAITING FOR", "EN ATTENTE DE", "WARTE AUF", "ESPERANDO AL", "IN ATTESA"},
    {"OTHER PLAYER", "L'AUTRE JOUEUR", "ANDEREN SPIELER", "OTRO JUGADOR", "DELL'ALTRO GIOCATORE"},
    {"LINK", "LIAISON", "VERBINDUNG", "CONEXION", "COLLEGAMENTO"},
    {"ESTABLISHED", "<TABLIE", "HERGESTELLT", "ESTABLECIDA", "STABILITO"},
    {"LINK MODE", "MODE LIAISON", "VERBINDUNG", "MODO CONEXION", "COLLEGAMENTO"},
    {"CANCELLED", "ANNUL<", "ABGEBROCHEN", "CANCELADO", "ANNULLATO"},
    // 8
    {"LINK MODE", "MODE LIAISON", "VERBINDUNG", "MODO CONEXION", "COLLEGAMENTO"},
    {"UNAVAILABLE", "INDISPONIBLE", "NICHT VERF$GBAR", "NO DISPONIBLE", "NON DISPONIBILE"},
    {"KESTREL", "KESTREL", "KESTREL", "KESTREL", "KESTREL"},
    {"ONE PLAYER MODE", "MODE UN JOUEUR", "EIN SPIELER", "UN JUGADOR", "UN GIOCATORE",
     "1 PLAYER MODE"},
    {"TWO PLAYER MODE", "MODE 2 JOUEURS", "ZWEI SPIELER", "DOS JUGADORES", "DUE GIOCATORI",
     "2 PLAYER MODE"},
    {"ARCADE", "ARCADE", "ARCADE", "ARCADE", "ARCADE"},
    {"GRAND PRIX", "GRAND PRIX", "GRAND PRIX", "GRAN PREMIO", "GRAN PREMIO"},
    {"CHAMPIONSHIP", "CHAMPIONNAT", "MEISTERSCHAFT", "CAMPEONATO", "CAMPIONATO"},
    // 16
    {"UNAVAILABLE", "INDISPONIBLE", "NICHT VERF$GBAR", "NO DISPONIBLE", "NON DISPONIBILE"},
    {"12 ROUNDS", "12 MANCHES", "12 L>UFE", "12 RONDAS", "12 GARE"},
    {"17 ROUNDS", "17 MANCHES", "17 L>UFE", "17 RONDAS", "17 GARE"},
    {"1 ROUND ONLY", "1 SEULE MANCHE", "NUR 1 LAUF", "SOLO 1 RONDA", "1 SOLA GARA"},
    {"ROUNDS", "MANCHES", "L>UFE", "RONDAS", "GARE"},
    {"SINGLE RACE", "COURSE SIMPLE", "EINZELRENNEN", "CARRERA UNICA", "GARA SINGOLA"},
    {"CHAMPIONSHIP", "CHAMPIONNAT", "MEISTERSCHAFT", "CAMPEONATO", "CAMPIONATO"},
    {"PRACTICE", "ESSAIS", "TRAINING", "ENTRENAMIENTO", "PROVE LIBERE"},
    // 24
    {"UNAVAILABLE IN", "INDISPONIBLE EN", "NICHT VERF$GBAR IM", "NO DISPONIBLE EN",
     "NON DISPONIBILE IN"},
    {"PRACTICE MODE", "MODE ESSAIS", "TRAININGSMODUS", "MODO ENTRENAMIENTO", "MODALIT* PROVE"},
    {"UNAVAILABLE IN", "INDISPONIBLE EN", "NICHT VERF$GBAR IM", "NO DISPONIBLE EN",
     "NON DISPONIBILE IN"},
    {"ARCADE MODE", "MODE ARCADE", "ARCADE-MODUS", "MODO ARCADE", "MODALIT* ARCADE"},
    {"EASY", "FACILE", "LEICHT", "FACIL", "FACILE"},
    {"MEDIUM", "MOYEN", "MITTEL", "NORMAL", "MEDIO", "NORMAL"},
    {"HARD", "DIFFICILE", "SCHWER", "DIFICIL", "DIFFICILE"},
    {"FULL GRID", "GRILLE", "VOLLES", "PARRILLA", "GRIGLIA"},
    // 32
    {"DUEL", "DUEL", "DUELL", "DUELO", "SCONTRO"},
    {"LADDER", "<CHELLE", "LEITER", "ESCALERA", "SCALATA", "CHALLENGE"},
    {"Car Name:", "Voiture :", "Wagen:", "Coche:", "Vettura:"},
    {"Engine:", "Moteur :", "Motor:", "Motor:", "Motore:"},
    {"Constructors Placing 2025: ", "Championnat Constructeurs 2025:",
     "2025 Konstrukteurs Meisterschaft:", "Campeonato Escuderias 2025:",
     "Campionato Costruttori 2025:"},
    {"Cylinders:", "Cylindres :", "Zylinder:", "Cilindros:", "Cilindri:"},
    {"Valves:", "Soupapes :", "Ventile:", "V&lvulas:", "Valvole:"},
    {"Capacity:", "Cylindr_e :", "Hubraum:", "Cilindrada:", "Cilindrata:"},
    // 40
    {"Starts:", "D_parts :", "Starts:", "Salidas:", "Partenze:"},
    {"Wins:", "Victoires :", "Siege:", "Victorias:", "Vittorie:"},
    {"Poles:", "Poles :", "Poles:", "Poles:", "Pole:"},
    {"Best Pos:", "Meilleur :", "Beste Pos.:", "Mejor:", "Migliore:"},
    {"VERSUS", "CONTRE", "GEGEN", "CONTRA", "CONTRO", "V.S."},
    {"PLAYER TWO", "JOUEUR DEUX", "SPIELER ZWEI", "JUGADOR DOS", "GIOCATORE DUE", "PLAYER 2"},
    {"SELECTING", "CHOISIT", "W>HLT", "ELIGIENDO", "STA SCEGLIENDO"},
    {"DRIVER ALREADY", "PILOTE D<J*", "FAHRER BEREITS", "PILOTO YA", "PILOTA GI*"},
    // 48
    {"CHOSEN", "CHOISI", "GEW>HLT", "ELEGIDO", "SCELTO"},
    {"LADDER MODE", "MODE <CHELLE", "LEITER-MODUS", "MODO ESCALERA", "MODALIT* SCALATA",
     "CHALLENGE MODE"},
    {"ROUND", "MANCHE", "LAUF", "RONDA", "GARA"},
    {"Length:", "Longueur :", "L!nge:", "Longitud:", "Lunghezza:"},
    {"Lap Record:", "Record du tour :", "Rundenrekord:", "R_cord vuelta:", "Record sul giro:"},
    {"2025 Winner:", "Vainqueur 2025 :", "Sieger 2025:", "Ganador 2025:", "Vincitore 2025:"},
    {"TRACK", "CIRCUIT", "TRACK", "PISTA", " "},
    {"QUALIFIED", "QUALIFI<", "QUALIFIZIERT", "CLASIFICADA", "PISTA QUALIFICATA"},
    // 56
    {"TRACK NOT", "CIRCUIT NON", "STRECKE NICHT", "PISTA NO", "PISTA NON"},
    {"AVAILABLE", "DISPONIBLE", "VERF$GBAR", "DISPONIBLE", "DISPONIBILE"},
    {"TRACK", "CIRCUIT", "STRECKE", "PISTA", "PISTA"},
    {"ALREADY RACED", "D<J* COURU", "SCHON GEFAHREN", "YA CORRIDA", "GI* CORSA"},
    {"QUALIFY MODE", "MODE QUALIFICATION", "QUALIFIKATION", "CLASIFICACION", "QUALIFICHE"},
    {"UNAVAILABLE", "INDISPONIBLE", "NICHT VERF$GBAR", "NO DISPONIBLE", "NON DISPONIBILI"},
    {"OF", "SUR", "VON", "DE", "DI"},
    {"versus", "contre", "gegen", "contra", "contro", "V.S."},
};
// Texts 64 to 87. The on and off wordings of an option sit next to each other, off first: 68 and
// 69 for tyre wear, 70 and 71 for damage, 75 to 78 for the two assists. Keep the pairs in this
// order, since the index is all that tells the two states apart.
constexpr TextRow BLOCK_2[] = {
    // 64
    {"RACE SETUP", "R<GLAGES COURSE", "RENN-SETUP", "AJUSTES CARRERA", "IMPOSTA GARA"},
    {"DRY WEATHER", "TEMPS SEC", "TROCKEN", "TIEMPO SECO", "ASCIUTTO"},
    {"WET WEATHER", "TEMPS DE PLUIE", "NASS", "LLUVIA", "BAGNATO"},
    {"VARIABLE WEATHER", "TEMPS VARIABLE", "WECHSELHAFT", "TIEMPO VARIABLE", "VARIABILE"},
    {"TYRE WEAR OFF", "USURE PNEUS NON", "VERSCHLEISS AUS", "SIN DESGASTE", "SENZA USURA GOMME",
     "TIRE WEAR OFF"},
    {"TYRE WEAR ON", "USURE PNEUS OUI", "VERSCHLEISS AN", "CON DESGASTE", "CON USURA GOMME",
     "TIRE WEAR ON"},
    {"DAMAGE OFF", "DOMMAGE NON", "SCHADEN AUS", "AVERIAS NO", "SENZA DANNI"},
    {"DAMAGE ON", "DOMMAGE OUI", "SCHADEN AN", "AVERIAS SI", "CON DANNI"},
    // 72
    {"CAR SETUP", "R<GLAGES VOITURE", "WAGEN-SETUP", "AJUSTES COCHE", "ASSETTO AUTO"},
    {"MANUAL GEARS", "BOITE MANUELLE", "SCHALTGETRIEBE", "CAMBIO MANUAL", "CAMBIO MANUALE",
     "MANUAL"},
    {"AUTOMATIC GEARS", "BOITE AUTOMATIQUE", "AUTOMATIKGETRIEBE", "CAMBIO AUTOMATICO",
     "CAMBIO AUTOMATICO", "AUTOMATIC"},
    {"STEERING ASSIST OFF", "AIDE DIRECTION NON", "LENKHILFE AUS", "AYUDA DIRECCION NO",
     "STERZO LIBERO"},
    {"STEERING ASSIST ON", "AIDE DIRECTION OUI", "LENKHILFE AN", "AYUDA DIRECCION SI",
     "STERZO ASSISTITO"},
    {"BRAKING ASSIST OFF", "AIDE FREINAGE NON", "BREMSHILFE AUS", "AYUDA FRENADA NO",
     "FRENATA LIBERA"},
    {"BRAKING ASSIST ON", "AIDE FREINAGE OUI", "BREMSHILFE AN", "AYUDA FRENADA SI",
     "FRENATA ASSISTITA"},
    {"Automatic Downforce", "Appui automatique", "Abtrieb automatisch", "Carga autom&tica",
     "Carico automatico"},
    // 80
    {"Min Downforce", "Appui minimum", "Abtrieb minimal", "Carga m}nima", "Carico minimo"},
    {"Low Downforce", "Appui faible", "Abtrieb niedrig", "Carga baja", "Carico basso"},
    {"Mid Downforce", "Appui moyen", "Abtrieb mittel", "Carga media", "Carico medio"},
    {"High Downforce", "Appui fort", "Abtrieb hoch", "Carga alta", "Carico alto"},
    {"Max Downforce", "Appui maximum", "Abtrieb maximal", "Carga m&xima", "Carico massimo"},
    {"Automatic Brake Ratio", "R_partition freins auto.", "Bremsbalance automatisch",
     "Reparto de frenada auto.", "Ripartizione freni auto."},
    {"Front", "Avant", "Vorne", "Delante", "Anteriore"},
    {"Rear", "Arri`re", "Hinten", "Detr&s", "Posteriore"},
};
constexpr TextRow BLOCK_3[] = {
    // 88
    {"CONTROLLER SETUP", "R<GLAGES MANETTE", "STEUERUNG", "AJUSTES MANDO", "IMPOSTA COMANDI"},
    {"SOUND SETUP", "R<GLAGES SON", "TONEINSTELLUNGEN", "AJUSTES SONIDO", "IMPOSTA AUDIO"},
    {"HIGH SCORES", "RECORDS", "BESTENLISTE", "RECORDS", "RECORD"},
    {"SCREEN SETUP", "R<GLAGES <CRAN", "BILDSCHIRM", "AJUSTES PANTALLA", "IMPOSTA SCHERMO"},
    {"FILE UTILITIES", "GESTION FICHIERS", "DATEIVERWALTUNG", "ARCHIVOS", "GESTIONE FILE"},
    {"Configuration", "Configuration", "Belegung", "Configuraci@n", "Configurazione"},
    {"Twist", "Torsion", "Drehung", "Giro", "Torsione", "Center"},
    {"Max", "Max", "Max", "M&x", "Max", "Sensitivity"},
    // 96
    {"Origin", "Origine", "Nullpunkt", "Origen", "Origine", "Idle Zone"},
    {"Button", "Bouton", "Taste", "Bot@n", "Pulsante"},
    {"Accel", "Acc_l.", "Gas", "Acel.", "Accel."},
    {"Brake", "Frein", "Bremse", "Freno", "Freno"},
    {"Left", "Gauche", "Links", "Izquierda", "Sinistra"},
    {"Right", "Droite", "Rechts", "Derecha", "Destra"},
    {"Accel", "Acc_l_rer", "Gas geben", "Acelerar", "Accelera"},
    {"Brake", "Freiner", "Bremsen", "Frenar", "Frena"},
    // 104
    {"Reverse", "Marche arri`re", "R?ckw!rts", "Marcha atr&s", "Retromarcia"},
    {"RearView", "R_troviseur", "R?ckspiegel", "Retrovisor", "Retrovisore"},
    {"GearDown", "Rapport -", "Runterschalten", "Bajar marcha", "Scala marcia"},
    {"GearUp", "Rapport +", "Hochschalten", "Subir marcha", "Sali marcia"},
    {"ViewIn", "Vue proche", "Ansicht nah", "Vista cercana", "Vista vicina"},
    {"ViewOut", "Vue _loign_e", "Ansicht fern", "Vista lejana", "Vista lontana"},
    {" ", " ", " ", " ", " "},
    {" ", " ", " ", " ", " "},
    // 112
    {" ", " ", " ", " ", " "},
    {" ", " ", " ", " ", " "},
    {" ", " ", " ", " ", " "},
    {" ", " ", " ", " ", " "},
    {"NO CONTROLLER", "PAS DE MANETTE", "KEIN CONTROLLER", "SIN MANDO", "NESSUN CONTROLLER"},
    {"STANDARD CONTROLLER", "MANETTE STANDARD", "STANDARD-CONTROLLER", "MANDO ESTANDAR",
     "CONTROLLER STANDARD", "CONTROLLER"},
    {"ANALOGUE CONTROLLER", "MANETTE ANALOGIQUE", "ANALOG-CONTROLLER", "MANDO ANALOGICO",
     "CONTROLLER ANALOGICO", "ANALOGUE"},
    {"EFFECTS ONLY", "EFFETS SEULS", "NUR EFFEKTE", "SOLO EFECTOS", "SOLO EFFETTI"},
    // 120
    {"MUSIC + EFFECTS", "MUSIQUE + EFFETS", "MUSIK + EFFEKTE", "MUSICA + EFECTOS",
     "MUSICA + EFFETTI"},
    {"COMMENTARY + EFFECTS", "COMMENTAIRES + EFFETS", "KOMMENTAR + EFFEKTE",
     "COMENTARIOS + EFECTOS", "TELECRONACA + EFFETTI"},
    {"VOLUME LEVELS", "NIVEAUX SONORES", "LAUTST>RKE", "VOLUMEN", "LIVELLI VOLUME"},
    {"Music", "Musique", "Musik", "M\"sica", "Musica"},
    {"Commentary", "Commentaires", "Kommentar", "Comentarios", "Telecronaca"},
    {"In-car", "Voiture", "Im Wagen", "Coche", "Abitacolo"},
    {"Ambient", "Ambiance", "Umgebung", "Ambiente", "Ambiente"},
    {"EFFECT MODE", "MODE SON", "EFFEKTMODUS", "MODO EFECTOS", "MODO EFFETTI"},
    // 128
    {"MONO", "MONO", "MONO", "MONO", "MONO"},
    {"STEREO", "ST<R<O", "STEREO", "ESTEREO", "STEREO"},
    {"Q SOUND", "Q SOUND", "Q SOUND", "Q SOUND", "Q SOUND"},
    {"DOLBY SURROUND", "DOLBY SURROUND", "DOLBY SURROUND", "DOLBY SURROUND", "DOLBY SURROUND"},
    {"CD PLAYER", "LECTEUR CD", "CD-SPIELER", "REPRODUCTOR CD", "LETTORE CD"},
    {"PAUSED", "PAUSE", "PAUSE", "PAUSA", "PAUSA"},
    {"STOPPED", "STOP", "GESTOPPT", "PARADO", "FERMO"},
    {"No tracks added", "Aucune piste ajout_e", "Keine Titel gew!hlt", "Ninguna pista a[adida",
     "Nessun brano aggiunto"},
    // 136
    {"All CD tracks", "Toutes Titres CD", " ", " ", " "},
    {"Reading", "Lecture", "Lese", "Leyendo", "Lettura"},
    {"FILE UTILITIES", "GESTION FICHIERS", "DATEIVERWALTUNG", "ARCHIVOS", "GESTIONE FILE"},
    {"Memory Card", "Carte m_moire", "Memory Card", "Tarjeta de memoria", "Memory card"},
    {"Unrecognised File", "Fichier inconnu", "Unbekannte Datei", "Archivo desconocido",
     "File non riconosciuto"},
    {"LOAD", "CHARGER", "LADEN", "CARGAR", "CARICA"},
    {"Memory Card Empty", "Carte m_moire vide", "Memory Card leer", "Tarjeta vac}a",
     "Memory card vuota"},
    {"LOADING FILE", "CHARGEMENT", "LADE DATEI", "CARGANDO", "CARICAMENTO"},
    // 144
    {"SAVE", "SAUVER", "SPEICHERN", "GUARDAR", "SALVA"},
    {"SAVING FILE", "SAUVEGARDE", "SPEICHERE DATEI", "GUARDANDO", "SALVATAGGIO"},
    {"Complete", "Termin_", "Fertig", "Completado", "Completato"},
    {"DELETE", "SUPPRIMER", "ENTFERNEN", "BORRAR", "ELIMINA"},
    {"FORMAT", "FORMATER", "FORMATIEREN", "FORMATEAR", "FORMATTA"},
    {"O.K.", "O.K.", "O.K.", "Aceptar", "O.K."},
    {"Cancel", "Annuler", "Abbrechen", "Cancelar", "Annulla"},
    {"In progress", "En cours", "L!uft", "En curso", "In corso"},
    // 152
    {"Available", "Disponible", "Verf?gbar", "Disponible", "Disponibile"},
    {"Unavailable", "Indisponible", "Nicht verf?gbar", "No disponible", "Non disponibile"},
    {"NO MEMORY CARD", "PAS DE CARTE M<MOIRE", "KEINE MEMORY CARD", "SIN TARJETA DE MEMORIA",
     "MEMORY CARD ASSENTE"},
    {"Unreadable", "Illisible", "Unlesbar", "Ilegible", "Illeggibile"},
    {"New M.card", "Nouv. carte", "Neue Karte", "Tarjeta nueva", "Nuova card"},
    {"Full", "Pleine", "Voll", "Llena", "Piena"},
    {"ARCADE BEST LAPS", "RECORDS TOUR ARCADE", "ARCADE-BESTZEITEN", "RECORDS ARCADE",
     "GIRI MIGLIORI ARCADE"},
    {"GRAND PRIX BEST LAPS", "RECORDS TOUR GP", "GP-BESTZEITEN", "RECORDS GRAN PREMIO",
     "GIRI MIGLIORI GP"},
    // 160
    {"CHAMPIONSHIP RESULTS", "BILAN CHAMPIONNAT", "MEISTERSCHAFT", "TABLA CAMPEONATO",
     "RISULTATI CAMPIONATO"},
    {"LADDER POSITION", "POSITION <CHELLE", "LEITERPLATZ", "PUESTO EN ESCALERA",
     "POSIZIONE SCALATA", "CHALLENGE POSITION"},
    {"MODE", "MODE", "MODUS", "MODO", "MODALIT*"},
    {"Horizontal", "Horizontal", "Horizontal", "Horizontal", "Orizzontale"},
    {"Vertical", "Vertical", "Vertikal", "Vertical", "Verticale"},
    {"SCREEN SETUP", "R<GLAGES <CRAN", "BILDSCHIRM", "AJUSTES PANTALLA", "IMPOSTA SCHERMO"},
    {" ", "Normale", "Feld", "Completa", "Completa"},
    {" ", " ", " ", " ", "Diretto"},
    // 168
    {" ", " ", " ", " ", " "},
    {"Dry Weather", "Temps sec", "Trocken", "Tiempo seco", "Asciutto"},
    {"Wet Weather", "Temps de pluie", "Nass", "Lluvia", "Bagnato"},
    {"Variable Weather", "Temps variable", "Wechselhaft", "Tiempo variable", "Variabile"},
    {"Tyre Wear Off", "Usure pneus non", "Verschleiss aus", "Desgaste ruedas no",
     "Senza usura gomme", "Tire Wear Off"},
    {"Tyre Wear On", "Usure pneus oui", "Verschleiss an", "Desgaste ruedas s}", "Con usura gomme",
     "Tire Wear On"},
    {"Damage Off", "Dommages non", "Schaden aus", "Aver}as no", "Senza danni"},
    {"Damage On", "Dommages oui", "Schaden an", "Aver}as s}", "Con danni"},
    // 176
    {"ARCADE MODE", "MODE ARCADE", "ARCADE-MODUS", "MODO ARCADE", "MODALIT* ARCADE"},
    {"GRAND PRIX MODE", "MODE GRAND PRIX", "GRAND-PRIX-MODUS", "MODO GRAN PREMIO",
     "MODALIT* GRAN PREMIO"},
    {"UNAVAILABLE IN", "INDISPONIBLE EN", "NICHT VERF$GBAR IM", "NO DISPONIBLE EN",
     "NON DISPONIBILE IN"},
    {"LADDER MODE", "MODE <CHELLE", "LEITER-MODUS", "MODO ESCALERA", "MODALIT* SCALATA",
     "CHALLENGE MODE"},
    {"FULL GRID", "GRILLE PLEINE", "VOLLES FELD", "PARRILLA COMPLETA", "GRIGLIA COMPLETA"},
    {"DUEL", "DUEL", "DUELL", "DUELO", "SCONTRO DIRETTO"},
    {"LADDER", "<CHELLE", "LEITER", "ESCALERA", "SCALATA", "CHALLENGE"},
    {"PROGRAM PLAY", "PROGRAMMATION", "PROGRAMMIERT", "PROGRAMADO", "IN PROGRAMMA"},
    // 184
    {"RANDOM PLAY", "LECTURE AL<ATOIRE", "ZUFALLSWIEDERGABE", "ORDEN ALEATORIO", "ORDINE CASUALE"},
    {"CONTINUOUS PLAY", "LECTURE CONTINUE", "FORTLAUFEND", "ORDEN CONTINUO", "ORDINE CONTINUO"},
};
// Texts 186 to 205; the first row here is 186, six rows before the 192 mark. The last two rows
// have to stay last, because TEXT_GO_BACK and TEXT_SELECT name them as 204 and 205.
constexpr TextRow BLOCK_4[] = {
    {"New File", "Nouveau fichier", "Neue Datei", "Archivo nuevo", "Nuovo file"},
    {"BOOST OFF", "TURBO NON", "BOOST AUS", "TURBO NO", "TURBO NO"},
    {"BOOST ON", "TURBO OUI", "BOOST AN", "TURBO SI", "TURBO S~"},
    {"EXIT", "RETOUR", "ZUR$CK", "VOLVER", "INDIETRO"},
    {"Name", "Nom", "Name", "Nombre", "Nome"},
    {"Lap Time", "Temps au tour", "Rundenzeit", "Tiempo vuelta", "Tempo sul giro"},
    // 192
    {"Position", "Position", "Platz", "Posici@n", "Posizione"},
    {"Team", "<curie", "Team", "Equipo", "Scuderia"},
    {"Memory card Unformatted", "Carte m_moire non format_e", "Memory Card nicht formatiert",
     "Tarjeta sin formatear", "Memory card non formattata"},
    {"2026 Season Order", "2026", "2026", "2026", "2026"},
    {"Random Order", "Variable", "Zufall", "Variable", "Variabile"},
    {"Already Used", "D_j{ utilis_", "Schon belegt", "Ya usado", "Gi{ usato"},
    {"Fuel", "Carburant", "Tank", "Combustible", "Benzina"},
    {"RESUME", "REPRENDRE", "FORTSETZEN", "REANUDAR", "RIPRENDI", "CONTINUE"},
    // 200
    {"LOADING...", "CHARGEMENT...", "LADE...", "CARGANDO...", "CARICAMENTO..."},
    {"Size", "Taille", "Gr;sse", "Tama[o", "Dimensione"},
    {"free", "libre", "frei", "libre", "liberi"},
    {"block", "bloc", "Block", "bloque", "blocco"},
    {"Esc to GO BACK", "<chap: RETOUR", "Esc: ZUR$CK", "Esc: VOLVER", "Esc: INDIETRO"},
    {"Enter to SELECT", "Entr_e: CHOIX", "Enter: WAHL", "Intro: ELEGIR", "Invio: SCEGLI"},
};

// Takes the array by reference so that its length is deduced at compile time; passed as a pointer
// the length would be lost. The parameter has no name because only its type matters.
template <size_t N>
constexpr int32_t RowCount(const TextRow (&)[N]) {
    return static_cast<int32_t>(N);
}
// The counts add up to 64 + 24 + 98 + 20 = 206, which is TEXT_TABLE_SIZE, and fix where each block
// begins: 0, 64, 88 and 186. A row added to or taken from a block stops the build here, before it
// can shift the later indices. Two rows swapped within a block keep the count and pass unnoticed,
// so the order needs care by hand.
static_assert(RowCount(BLOCK_1) == 64 && RowCount(BLOCK_2) == 24 && RowCount(BLOCK_3) == 98 &&
              RowCount(BLOCK_4) == 20);

// The English argument of a row in a language.
const char* EnglishFor(const TextRow& row, uint8_t language) {
    // Both conditions are needed: most rows have no second wording, and for those language 5 shows
    // the ordinary English one. For "TYRE WEAR OFF" language 5 gives "TIRE WEAR OFF" and language
    // 0 the first spelling; for "ARCADE" both give the same text.
    return language == LANGUAGE_SECOND_ENGLISH && row.secondEnglish != nullptr ? row.secondEnglish
                                                                               : row.english;
}

// Falls back to 0, English, while no record exists, so the table can be built before there is one.
// The value is returned unchecked; AddText deals with numbers above 5.
uint8_t RecordLanguage() {
    return Record != nullptr ? Record->Language : 0;
}

// Sends each row of a block to AddText in array order, which is what gives the rows their
// consecutive indices. It is a template so that the range loop knows the length of whichever block
// it is given.
template <size_t N>
void AddRows(const TextRow (&rows)[N]) {
    const uint8_t language = RecordLanguage();
    for (const TextRow& row : rows) {
        // The second English wording is settled here, because AddText has only one English
        // parameter and treats languages 0 and 5 alike. For the other languages the English
        // argument is passed along but not used.
        AddText(EnglishFor(row, language), row.french, row.german, row.spanish, row.italian);
    }
}

// A copy of the text in the memory pool; the text itself when no pool is set up or it is full
// (the texts passed here are the program's own and outlive the table).
const char* PoolCopy(const char* text, size_t length) {
    // One byte more than the length, for the terminating zero. The German row 36, "2025
    // Konstrukteurs Meisterschaft:", has 33 characters and so takes 34 bytes of the pool.
    const uint32_t bytes = static_cast<uint32_t>(length + 1);
    // The base is tested first, so the pool is asked for room only once it has been set up.
    // Returning the caller's pointer means a full pool costs no text, but it also means AddText
    // must not be given a temporary buffer: the table would keep pointing at it.
    if (Pool.Base == nullptr || !PoolHasRoom(bytes)) return text;
    char* copy = reinterpret_cast<char*>(AllocMemory(bytes));
    // The count includes the terminator, so the copy is a complete string without a separate
    // write.
    std::memcpy(copy, text, bytes);
    return copy;
}

}  // namespace

// Turns five wordings into at most one table entry. The checks run from the table's state to the
// language to the text itself, and only two ways out advance TextCount: a stored text and an
// unknown language. In the other cases the next text takes the index this one would have had,
// which shifts all that follow.
void AddText(const char* english, const char* french, const char* german, const char* spanish,
             const char* italian) {
    const uint8_t language = RecordLanguage();
    // Comes before the branch for unknown languages, which also advances the count, so that
    // TextCount cannot pass 206 on either path and the write below stays inside the table.
    if (TextCount >= TEXT_TABLE_SIZE) return;
    // An unknown language still uses up an index but leaves the entry null. With language 6, a
    // full run of the four blocks ends with TextCount at 206 and no entry filled, and FrontEndText
    // then answers each index with a blank.
    if (language > LANGUAGE_SECOND_ENGLISH) {
        ++TextCount;
        return;
    }
    const char* text = TextInLanguage(language, english, french, german, spanish, italian);
    // Languages above 5 have already left, so a null here means the caller gave no text for the
    // chosen language. It has to be caught before strlen, which cannot take a null pointer.
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(TEXT_MAX_LENGTH)) return;
    // The index is taken and the count advanced in one step, after the last check that can refuse
    // the text. PoolCopy returns the text itself when it cannot copy, so a stored entry is never
    // null.
    TextTable[TextCount++] = PoolCopy(text, length);
}

// Only picks one of the pointers it is given: nothing is copied, and the result lives as long as
// the caller's string. It does not use the table or the record, so it also serves for texts that
// have no index.
const char* TextInLanguage(int32_t language, const char* english, const char* french,
                           const char* german, const char* spanish, const char* italian) {
    switch (language) {
        // Both English sets share a case; whoever calls has already chosen which English wording
        // to pass in.
        case 0:
        case LANGUAGE_SECOND_ENGLISH:
            return english;
        case 1:
            return french;
        case 2:
            return german;
        case 3:
            return spanish;
        case 4:
            return italian;
        // Takes in negative numbers as well as those above 5, since the parameter is signed. A
        // caller has to test for null before using the result.
        default:
            return nullptr;
    }
}

// Has to run before the other three blocks, as it alone clears the table. Nulling the pointers
// matters as well as resetting the count: an entry that is skipped in the new run would otherwise
// still point into memory of the old pool.
void AddTextBlock1() {
    // The last table's copies went with the last front end's pool.
    for (const char*& text : TextTable) text = nullptr;
    TextCount = 0;
    AddRows(BLOCK_1);
}

// Lands on 64 to 87 only when the first block has just run with nothing dropped.
void AddTextBlock2() {
    AddRows(BLOCK_2);
}

// Expects TextCount at 88 and leaves it at 186.
void AddTextBlock3() {
    AddRows(BLOCK_3);
}

// Expects TextCount at 186 and brings it to 206, the table's size; from then on AddText ignores
// further texts until the first block is run again.
void AddTextBlock4() {
    AddRows(BLOCK_4);
}

// The pool should be set up before this runs; without one the entries point straight at the
// literals above. Calling it again in the same pool rebuilds the table correctly but takes room
// for a second set of copies, as nothing is given back here.
void InitTextTables() {
    AddTextBlock1();
    AddTextBlock2();
    AddTextBlock3();
    AddTextBlock4();
}

// Gives callers a string they can draw without testing for null. The range is checked before the
// entry is read, so a negative index or 206 gives the blank without touching memory outside the
// table. The blank is one space rather than an empty string.
const char* FrontEndText(int32_t index) {
    if (index < 0 || index >= TEXT_TABLE_SIZE || TextTable[index] == nullptr) return " ";
    return TextTable[index];
}
