.pragma library

// Brazilian Portuguese interface texts, one entry per catalogue key: "key": "text".
// One of the four languages of the main table (en, es, pt, tr): a key belongs to the catalogue
// when one of these four files has it. "%1" and "%2" are filled in by Tema.tf.
var textos = {
    // Main window, home page and play request
    // Theme
    // Controls page and key map
    // Install page
    // Loading screen
    // Graphics and Performance pages
    // Saves page
    // Mods page
    // Cheats, Accessibility and Other pages
};
