.pragma library

// French interface texts, one entry per catalogue key: "key": "text".
// A per-language table: it can only give texts to keys that the main table (en, es, pt, tr) has.
// "%1" and "%2" are filled in by Tema.tf.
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
