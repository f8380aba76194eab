// The OpenAPI document of the JSON API, served at /api/openapi.json. Every route registered
// through TApiRoutes has its path here: the API's test holds the registered routes and the
// document against each other, putting each path parameter's enum values or example into the
// path. scripts/api_manual.py writes the manual's route table from this document.
#include "ui/openapi_document.h"

namespace tavora {

// Returns a reference to a function-local static, built once on the first call and kept for the
// life of the program, so every caller gets the same object without a copy. The raw string with
// the "json" delimiter holds the document verbatim: sequences like \" and `)"` stay as written,
// and the \" escapes are JSON's own, so the text must remain valid JSON as it stands.
const std::string& OpenApiDocument() {
  // The route "/api/link/report" here states kind M, W or E, codes 560 to 579 and 1000 characters,
  // and "BadRequest" names code 809. These are the same limits and code used in link_api.cpp and
  // link_api.h, so a change to either side must be made on both.
  static const std::string document = R"json({
 "openapi": "3.0.3",
 "info": {
  "title": "Tavora JSON API",
  "version": "0.1.0",
  "description": "The JSON API of `tavora serve`: what the web user interface, its editors, the forecast and the plant link use. Rules for every route: the server answers only requests whose Host header names it (a loopback name or the address it listens on, with its port); every request that changes state (POST, PUT, DELETE) carries the session token from GET /api/session in the header `X-Tavora-Token` and, when it has an Origin header, the server's own origin (`http://` + the Host header); a body states its length and stays under 64 KiB (a picture for /api/export/jpg under 16 MiB). A refusal is `{\"error\": {\"code\", \"text\"}}` with its HTTP status, and is reported in the message list."
 },
 "servers": [
  {
   "url": "http://127.0.0.1:8080",
   "description": "the default address of `tavora serve`"
  }
 ],
 "components": {
  "securitySchemes": {
   "token": {
    "type": "apiKey",
    "in": "header",
    "name": "X-Tavora-Token",
    "description": "the session token of GET /api/session; required, with a same-origin Origin, on every state-changing request"
   }
  },
  "schemas": {
   "Error": {
    "type": "object",
    "properties": {
     "error": {
      "type": "object",
      "properties": {
       "code": {
        "type": "integer"
       },
       "text": {
        "type": "string"
       }
      },
      "required": [
       "code",
       "text"
      ]
     }
    },
    "required": [
     "error"
    ]
   }
  },
  "responses": {
   "BadRequest": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "the request is not of the route's form (code 809)"
   },
   "Refused": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "a state-changing request without the session token or with a foreign Origin, or a foreign Host (codes 805, 806, 804)"
   },
   "NoModel": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "the model objects do not exist (code 420)"
   },
   "Conflict": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "the model's state does not allow it now"
   },
   "NotFound": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "no such item"
   },
   "Failed": {
    "content": {
     "application/json": {
      "schema": {
       "$ref": "#/components/schemas/Error"
      }
     }
    },
    "description": "the work failed; the message list says why"
   },
   "Written": {
    "content": {
     "application/json": {
      "schema": {
       "properties": {
        "file": {
         "type": "string"
        },
        "folder": {
         "type": "string"
        }
       },
       "type": "object"
      }
     }
    },
    "description": "where it went"
   }
  }
 },
 "paths": {
  "/api/openapi.json": {
   "get": {
    "tags": [
     "API"
    ],
    "summary": "This document",
    "description": "The OpenAPI document of the JSON API.",
    "responses": {
     "200": {
      "description": "OpenAPI 3 document",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     }
    }
   }
  },
  "/api/session": {
   "get": {
    "tags": [
     "API"
    ],
    "summary": "Session token",
    "description": "The per-process token that every state-changing request carries in `X-Tavora-Token`. Only pages of this origin can read it: the browser keeps other sites from reading the answer, and the Host check keeps rebound names away.",
    "responses": {
     "200": {
      "description": "the token",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "token": {
           "type": "string"
          }
         },
         "required": [
          "token"
         ]
        }
       }
      }
     }
    }
   }
  },
  "/api/status": {
   "get": {
    "tags": [
     "Application"
    ],
    "summary": "Status",
    "description": "What the status bar and the live refresh poll: whether a simulation runs, the step counter, the processor load, the output number, the pool length, the output period, the message count and hint, the language and the pace.",
    "responses": {
     "200": {
      "description": "status",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "running": {
           "type": "boolean"
          },
          "counter": {
           "type": "integer"
          },
          "cpu": {
           "type": "object",
           "properties": {
            "text": {
             "type": "string"
            },
            "level": {
             "type": "integer"
            }
           }
          },
          "output": {
           "type": "integer"
          },
          "pool": {
           "type": "number"
          },
          "timeOutput": {
           "type": "number"
          },
          "messages": {
           "type": "integer"
          },
          "hint": {
           "type": "string"
          },
          "language": {
           "type": "integer"
          },
          "pace": {
           "type": "object"
          }
         }
        }
       }
      }
     }
    }
   }
  },
  "/api/ui": {
   "get": {
    "tags": [
     "Application"
    ],
    "summary": "Captions and choices",
    "description": "The window caption, the menu with its entries and addresses, the choices of the simulation panel (casting and calculation modes, paces) and the time step's limits.",
    "responses": {
     "200": {
      "description": "the user interface's frame",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     }
    }
   }
  },
  "/api/texts": {
   "post": {
    "tags": [
     "Application"
    ],
    "summary": "Translate texts",
    "description": "Each text as the user interface shows it in the chosen language (at most 1000 texts).",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "`{\"texts\": {text: shown}}`",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "texts": {
           "type": "object"
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "texts": {
          "type": "array",
          "items": {
           "type": "string"
          }
         }
        }
       }
      }
     }
    }
   }
  },
  "/api/language": {
   "post": {
    "tags": [
     "Application"
    ],
    "summary": "Choose the language",
    "description": "0 English, 1 Czech; kept in the settings.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "the language now",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "language": {
           "type": "integer"
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "language": {
          "type": "integer",
          "enum": [
           0,
           1
          ]
         }
        },
        "required": [
         "language"
        ]
       }
      }
     }
    }
   }
  },
  "/api/messages": {
   "get": {
    "tags": [
     "Application"
    ],
    "summary": "Message list",
    "description": "The message list from entry `from` on: time, kind (M, W, E), code and text. The plant link's reports (codes 560-579) are here too.",
    "responses": {
     "200": {
      "description": "messages",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "from": {
           "type": "integer"
          },
          "messages": {
           "type": "array",
           "items": {
            "type": "object",
            "properties": {
             "time": {
              "type": "string"
             },
             "kind": {
              "type": "string"
             },
             "code": {
              "type": "integer"
             },
             "text": {
              "type": "string"
             }
            }
           }
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     }
    },
    "parameters": [
     {
      "name": "from",
      "in": "query",
      "required": false,
      "description": "first entry to send (default 0)",
      "schema": {
       "type": "integer",
       "minimum": 0
      }
     }
    ]
   }
  },
  "/api/overview": {
   "get": {
    "tags": [
     "Views"
    ],
    "summary": "Home: caster overview",
    "description": "The caster drawing (centre line, mould, segments, pyrometers, unbending point, end of the cage), steel and zone tables.",
    "responses": {
     "200": {
      "description": "overview",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/about": {
   "get": {
    "tags": [
     "Application"
    ],
    "summary": "About",
    "description": "Program, version, build date, processor, cores, memory and operating system.",
    "responses": {
     "200": {
      "description": "about",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     }
    }
   }
  },
  "/api/files/input": {
   "get": {
    "tags": [
     "Application"
    ],
    "summary": "Files of the input folder",
    "description": "The names of the files in the configured input folder (for the transient file's choice).",
    "responses": {
     "200": {
      "description": "names",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "files": {
           "type": "array",
           "items": {
            "type": "string"
           }
          }
         }
        }
       }
      }
     }
    }
   }
  },
  "/api/simulation/chart": {
   "get": {
    "tags": [
     "Simulation"
    ],
    "summary": "Simulation chart",
    "description": "The strand chart of the simulation panel from the latest published output.",
    "responses": {
     "200": {
      "description": "chart",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "castLength": {
           "type": "number"
          },
          "output": {
           "type": "integer"
          },
          "x": {
           "type": "array",
           "items": {
            "type": "number"
           }
          },
          "y": {
           "type": "array",
           "items": {
            "type": "number"
           }
          }
         }
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/simulation/{action}": {
   "post": {
    "tags": [
     "Simulation"
    ],
    "summary": "Simulation panel",
    "description": "The panel's buttons: open and close (reported), change (store the controls), start (store the controls, then start a simulation; 409 when one runs), stop, erase (the temporary files; 409 while a simulation runs), save-result (the result workbook; 409 before any output), save-boundary (the boundary files).",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "the controls and whether a simulation runs",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "controls": {
           "type": "object",
           "properties": {
            "timeStep": {
             "type": "number"
            },
            "timeInput": {
             "type": "number"
            },
            "timeOutput": {
             "type": "number"
            },
            "castingMode": {
             "type": "integer"
            },
            "calculationMode": {
             "type": "integer",
             "description": "0 \"Stacionary\", 1 \"Transient\" (takes outside values, POST /api/transient), 2 \"Transient File\""
            },
            "transientFile": {
             "type": "string"
            },
            "pace": {
             "type": "string",
             "enum": [
              "realtime",
              "catchup",
              "fast"
             ]
            },
            "catchUpTime": {
             "type": "number"
            }
           },
           "description": "the simulation panel's controls; a start or change stores the ones given"
          },
          "running": {
           "type": "boolean"
          },
          "refused": {
           "type": "object",
           "properties": {
            "code": {
             "type": "integer"
            },
            "text": {
             "type": "string"
            }
           }
          },
          "file": {
           "type": "string"
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "409": {
      "$ref": "#/components/responses/Conflict"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "timeStep": {
          "type": "number"
         },
         "timeInput": {
          "type": "number"
         },
         "timeOutput": {
          "type": "number"
         },
         "castingMode": {
          "type": "integer"
         },
         "calculationMode": {
          "type": "integer",
          "description": "0 \"Stacionary\", 1 \"Transient\" (takes outside values, POST /api/transient), 2 \"Transient File\""
         },
         "transientFile": {
          "type": "string"
         },
         "pace": {
          "type": "string",
          "enum": [
           "realtime",
           "catchup",
           "fast"
          ]
         },
         "catchUpTime": {
          "type": "number"
         }
        },
        "description": "the simulation panel's controls; a start or change stores the ones given"
       }
      }
     },
     "description": "controls (may be empty: {})"
    },
    "parameters": [
     {
      "name": "action",
      "in": "path",
      "required": true,
      "description": "the panel's button",
      "schema": {
       "type": "string",
       "enum": [
        "open",
        "close",
        "change",
        "start",
        "stop",
        "erase",
        "save-result",
        "save-boundary"
       ]
      }
     }
    ]
   }
  },
  "/api/views/{chart}": {
   "get": {
    "tags": [
     "Views"
    ],
    "summary": "A result view's data",
    "description": "One result view's series, maps and markers computed from one published output (gzip when the request accepts it).",
    "responses": {
     "200": {
      "description": "the view's data",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "chart",
      "in": "path",
      "required": true,
      "description": "the view",
      "schema": {
       "type": "string",
       "enum": [
        "temperature-history",
        "temperature-field",
        "surface-temperature",
        "three-band",
        "nine-curves",
        "liquidus-solidus",
        "interval",
        "zone-heat"
       ]
      }
     }
    ]
   }
  },
  "/api/views/boundary": {
   "get": {
    "tags": [
     "Views"
    ],
    "summary": "Boundary view",
    "description": "Heat flux or heat-transfer coefficient along or across a face of the boundary maps.",
    "responses": {
     "200": {
      "description": "the line",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "face",
      "in": "query",
      "required": false,
      "description": "0 small radius, 1 large radius, 2 side",
      "schema": {
       "type": "integer",
       "minimum": 0,
       "maximum": 2
      }
     },
     {
      "name": "flow",
      "in": "query",
      "required": false,
      "description": "1: heat flux, 0: coefficient",
      "schema": {
       "type": "integer",
       "enum": [
        0,
        1
       ]
      }
     },
     {
      "name": "across",
      "in": "query",
      "required": false,
      "description": "1: across the face at `position`, 0: along the strand",
      "schema": {
       "type": "integer",
       "enum": [
        0,
        1
       ]
      }
     },
     {
      "name": "position",
      "in": "query",
      "required": false,
      "description": "mm from the meniscus",
      "schema": {
       "type": "number",
       "minimum": 0
      }
     }
    ]
   }
  },
  "/api/views/channels": {
   "get": {
    "tags": [
     "Views"
    ],
    "summary": "Channel table",
    "description": "The value channels: their properties and current values on the four pages.",
    "responses": {
     "200": {
      "description": "the table",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/views/{view}/{action}": {
   "post": {
    "tags": [
     "Views"
    ],
    "summary": "View opened or closed",
    "description": "Reports the view's opening or closing as the views do; view 16 (boundary) also says whether its maps were computed.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "the view",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "view": {
           "type": "integer"
          },
          "computed": {
           "type": "boolean"
          }
         }
        }
       }
      }
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object"
       }
      }
     },
     "description": "{}"
    },
    "parameters": [
     {
      "name": "view",
      "in": "path",
      "required": true,
      "description": "the view's number",
      "schema": {
       "type": "string"
      },
      "example": "16"
     },
     {
      "name": "action",
      "in": "path",
      "required": true,
      "description": "open or close",
      "schema": {
       "type": "string",
       "enum": [
        "open",
        "close"
       ]
      }
     }
    ]
   }
  },
  "/api/picture/{picture}.png": {
   "get": {
    "tags": [
     "Pictures"
    ],
    "summary": "Colour picture",
    "description": "The cone (top or bottom face) or the cross-sections as a PNG picture, drawn from the latest output.",
    "responses": {
     "200": {
      "description": "the picture",
      "content": {
       "image/png": {
        "schema": {
         "type": "string",
         "format": "binary"
        }
       }
      }
     },
     "500": {
      "$ref": "#/components/responses/Failed"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "picture",
      "in": "path",
      "required": true,
      "description": "which picture",
      "schema": {
       "type": "string",
       "enum": [
        "cone-top",
        "cone-bottom",
        "cross-sections"
       ]
      }
     }
    ]
   }
  },
  "/api/picture/{picture}.jpg": {
   "get": {
    "tags": [
     "Pictures"
    ],
    "summary": "Colour picture as JPEG",
    "description": "The cone or the cross-sections as one JPEG picture.",
    "responses": {
     "200": {
      "description": "the picture",
      "content": {
       "image/jpeg": {
        "schema": {
         "type": "string",
         "format": "binary"
        }
       }
      }
     },
     "500": {
      "$ref": "#/components/responses/Failed"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "picture",
      "in": "path",
      "required": true,
      "description": "which picture",
      "schema": {
       "type": "string",
       "enum": [
        "cone",
        "cross-sections"
       ]
      }
     }
    ]
   }
  },
  "/api/picture/{picture}/{action}": {
   "post": {
    "tags": [
     "Pictures"
    ],
    "summary": "Picture panel opened or closed",
    "description": "Reports the opening or closing of a picture's panel.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "the panel's caption",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "caption": {
           "type": "string"
          }
         }
        }
       }
      }
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object"
       }
      }
     },
     "description": "{}"
    },
    "parameters": [
     {
      "name": "picture",
      "in": "path",
      "required": true,
      "description": "the picture",
      "schema": {
       "type": "string",
       "enum": [
        "cone",
        "cross-sections"
       ]
      }
     },
     {
      "name": "action",
      "in": "path",
      "required": true,
      "description": "open or close",
      "schema": {
       "type": "string",
       "enum": [
        "open",
        "close"
       ]
      }
     }
    ]
   }
  },
  "/api/export/name": {
   "get": {
    "tags": [
     "Pictures"
    ],
    "summary": "Export name",
    "description": "The file name an export of this tag (and part) would get in the output folder.",
    "responses": {
     "200": {
      "description": "the name",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "file": {
           "type": "string"
          },
          "folder": {
           "type": "string"
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     }
    },
    "parameters": [
     {
      "name": "tag",
      "in": "query",
      "required": false,
      "description": "the chart's tag",
      "schema": {
       "type": "string"
      }
     },
     {
      "name": "part",
      "in": "query",
      "required": false,
      "description": "a part of the chart",
      "schema": {
       "type": "string"
      }
     }
    ]
   }
  },
  "/api/export/jpg": {
   "post": {
    "tags": [
     "Pictures"
    ],
    "summary": "Export a chart as JPEG",
    "description": "The page sends the chart's JPEG picture (up to 16 MiB); the server names the file and writes it into the output folder.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/Written"
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "413": {
      "description": "the body is larger than the route allows (code 807)",
      "content": {
       "application/json": {
        "schema": {
         "$ref": "#/components/schemas/Error"
        }
       }
      }
     },
     "500": {
      "$ref": "#/components/responses/Failed"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "image/jpeg": {
       "schema": {
        "type": "string",
        "format": "binary"
       }
      }
     },
     "description": "the JPEG picture"
    },
    "parameters": [
     {
      "name": "tag",
      "in": "query",
      "required": false,
      "description": "the chart's tag",
      "schema": {
       "type": "string"
      }
     },
     {
      "name": "part",
      "in": "query",
      "required": false,
      "description": "a part of the chart",
      "schema": {
       "type": "string"
      }
     }
    ]
   }
  },
  "/api/export/picture": {
   "post": {
    "tags": [
     "Pictures"
    ],
    "summary": "Export a colour picture",
    "description": "Writes the cone or the cross-sections as a JPEG file into the output folder.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "$ref": "#/components/responses/Written"
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "500": {
      "$ref": "#/components/responses/Failed"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object"
       }
      }
     },
     "description": "{}"
    },
    "parameters": [
     {
      "name": "view",
      "in": "query",
      "required": false,
      "description": "cone or cross-sections",
      "schema": {
       "type": "string",
       "enum": [
        "cone",
        "cross-sections"
       ]
      }
     }
    ]
   }
  },
  "/api/forecast": {
   "get": {
    "tags": [
     "Forecast"
    ],
    "summary": "Forecast state",
    "description": "The live values, the running or last forecast with its series, crossings and advice.",
    "responses": {
     "200": {
      "description": "forecast",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/forecast/start": {
   "post": {
    "tags": [
     "Forecast"
    ],
    "summary": "Start a forecast",
    "description": "Looks ahead from the live state after a change of speed, casting temperature or zone flows.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "accepted",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "409": {
      "$ref": "#/components/responses/Conflict"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "horizon": {
          "type": "number"
         },
         "speed": {
          "type": "number",
          "nullable": true
         },
         "ramp": {
          "type": "number"
         },
         "tcast": {
          "type": "number",
          "nullable": true
         },
         "limit": {
          "type": "number",
          "nullable": true
         },
         "cooling": {
          "type": "string",
          "enum": [
           "hold",
           "curve",
           "control"
          ]
         },
         "zones": {
          "type": "array",
          "items": {
           "type": "object",
           "properties": {
            "loop": {
             "type": "integer"
            },
            "flow": {
             "type": "number"
            }
           }
          }
         },
         "advice": {
          "type": "boolean"
         }
        }
       }
      }
     }
    }
   }
  },
  "/api/forecast/cancel": {
   "post": {
    "tags": [
     "Forecast"
    ],
    "summary": "Cancel the forecast",
    "description": "Ends a running forecast.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "cancelled",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object"
       }
      }
     },
     "description": "{}"
    }
   }
  },
  "/api/editor/{name}": {
   "get": {
    "tags": [
     "Editors"
    ],
    "summary": "Editor's fields",
    "description": "The editor's fields, tables and choices as the model holds them now.",
    "responses": {
     "200": {
      "description": "the editor",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "name",
      "in": "path",
      "required": true,
      "description": "the editor",
      "schema": {
       "type": "string",
       "enum": [
        "heat",
        "slab",
        "setting",
        "excel",
        "load-heats",
        "steels",
        "mold",
        "secondary",
        "caster",
        "nozzles"
       ]
      }
     }
    ]
   },
   "post": {
    "tags": [
     "Editors"
    ],
    "summary": "Write the editor's fields",
    "description": "Writes the fields into the model under its lock, as the editor's OK does; fields that do not fit are refused with their reasons and nothing is written.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "written",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     },
     "409": {
      "$ref": "#/components/responses/Conflict"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "fields": {
          "type": "object"
         }
        }
       }
      }
     }
    },
    "parameters": [
     {
      "name": "name",
      "in": "path",
      "required": true,
      "description": "the editor",
      "schema": {
       "type": "string",
       "enum": [
        "heat",
        "slab",
        "setting",
        "excel",
        "load-heats",
        "steels",
        "mold",
        "secondary",
        "caster",
        "nozzles"
       ]
      }
     }
    ]
   }
  },
  "/api/editor/{name}/{action}": {
   "post": {
    "tags": [
     "Editors"
    ],
    "summary": "Editor's button",
    "description": "close (writes the fields given, then reports the closing) or one of the editor's own buttons (load, save, defaults, …).",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "the button's answer",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     },
     "409": {
      "$ref": "#/components/responses/Conflict"
     },
     "500": {
      "$ref": "#/components/responses/Failed"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "fields": {
          "type": "object"
         }
        }
       }
      }
     }
    },
    "parameters": [
     {
      "name": "name",
      "in": "path",
      "required": true,
      "description": "the editor",
      "schema": {
       "type": "string",
       "enum": [
        "heat",
        "slab",
        "setting",
        "excel",
        "load-heats",
        "steels",
        "mold",
        "secondary",
        "caster",
        "nozzles"
       ]
      }
     },
     {
      "name": "action",
      "in": "path",
      "required": true,
      "description": "close or a button of the editor",
      "schema": {
       "type": "string"
      },
      "example": "close"
     }
    ]
   }
  },
  "/api/exit": {
   "post": {
    "tags": [
     "Application"
    ],
    "summary": "Exit",
    "description": "Ends the program in order, as SIGTERM does.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "ending",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object"
       }
      }
     },
     "description": "{}"
    }
   }
  },
  "/api/client-error": {
   "post": {
    "tags": [
     "Application"
    ],
    "summary": "The page's own failure",
    "description": "The page reports a failure of its own into the message list.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "reported",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "text": {
          "type": "string"
         }
        },
        "required": [
         "text"
        ]
       }
      }
     }
    }
   }
  },
  "/api/replay": {
   "get": {
    "tags": [
     "Transient input"
    ],
    "summary": "Replay state",
    "description": "The replay of a heat's channel log started from the archive view: idle, running (simulated time reached of the log's total), done (the report replay.md, the folder it was written to and per quantity the largest and mean difference, the time of the largest, the tolerance and whether it lies within) or failed (why). The replay runs as a child process `tavora replay LOG` in its own folder Output/Replay-<log>/; the live run is not touched.",
    "responses": {
     "200": {
      "description": "state",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "id": {
           "type": "integer"
          },
          "state": {
           "type": "string",
           "enum": [
            "idle",
            "running",
            "done",
            "failed"
           ]
          },
          "file": {
           "type": "string"
          },
          "time": {
           "type": "number",
           "description": "simulated s reached"
          },
          "total": {
           "type": "number",
           "description": "simulated s of the log"
          },
          "folder": {
           "type": "string"
          },
          "report": {
           "type": "string",
           "description": "replay.md (Markdown)"
          },
          "quantities": {
           "type": "array",
           "items": {
            "type": "object",
            "properties": {
             "quantity": {
              "type": "string"
             },
             "log": {
              "type": "string"
             },
             "unit": {
              "type": "string"
             },
             "rows": {
              "type": "integer"
             },
             "largest": {
              "type": "number",
              "nullable": true
             },
             "at": {
              "type": "string"
             },
             "mean": {
              "type": "number",
              "nullable": true
             },
             "tolerance": {
              "type": "number",
              "nullable": true
             },
             "within": {
              "type": "boolean"
             }
            }
           }
          },
          "message": {
           "type": "string"
          }
         }
        }
       }
      }
     }
    }
   },
   "post": {
    "tags": [
     "Transient input"
    ],
    "summary": "Replay a heat's channel log",
    "description": "Starts the replay of a channel log (Heat….XLSX) lying in the output folder, named by its file name alone. One replay at a time.",
    "security": [
     {
      "token": []
     }
    ],
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "file": {
          "type": "string"
         }
        },
        "required": [
         "file"
        ]
       }
      }
     }
    },
    "responses": {
     "200": {
      "description": "started: the state as GET gives it",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     },
     "409": {
      "description": "a replay runs already (code 550)",
      "content": {
       "application/json": {
        "schema": {
         "$ref": "#/components/schemas/Error"
        }
       }
      }
     },
     "422": {
      "description": "a name that leaves the output folder (code 808), no channel log (551) or an unreadable one (547)",
      "content": {
       "application/json": {
        "schema": {
         "$ref": "#/components/schemas/Error"
        }
       }
      }
     }
    }
   }
  },
  "/api/transient": {
   "get": {
    "tags": [
     "Transient input"
    ],
    "summary": "Transient input state",
    "description": "The calculation mode, whether a run goes, the transient file and how far it has played, and the names the transient inputs take.",
    "responses": {
     "200": {
      "description": "state",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "mode": {
           "type": "integer"
          },
          "running": {
           "type": "boolean"
          },
          "names": {
           "type": "array",
           "items": {
            "type": "string"
           }
          },
          "state": {
           "type": "string"
          },
          "file": {
           "type": "string"
          },
          "time": {
           "type": "number"
          },
          "duration": {
           "type": "number"
          },
          "row": {
           "type": "integer"
          },
          "rows": {
           "type": "integer"
          }
         }
        }
       }
      }
     }
    }
   },
   "post": {
    "tags": [
     "Transient input"
    ],
    "summary": "Values from outside",
    "description": "Casting conditions from outside (the plant link, an operator's tool), written into the model as the editors write them, under the model lock, taken up at the solver's next pass. Only the calculation mode \"Transient\" takes them, and only while a simulation runs.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "what was taken",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "accepted": {
           "type": "array",
           "items": {
            "type": "string"
           }
          },
          "refused": {
           "type": "array",
           "items": {
            "type": "object",
            "properties": {
             "name": {
              "type": "string"
             },
             "reason": {
              "type": "string"
             }
            }
           }
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "409": {
      "$ref": "#/components/responses/Conflict"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "values": {
          "type": "object",
          "description": "name: number or text; names: speed (m/min), tcast (°C), level (mm), mode, zoneN.flow (l/min), zoneN.pressure, mould.F.flow, mould.F.tin, mould.F.tout (F: SR, LR, LEFT, RIGHT), length (mm), heat, grade"
         },
         "source": {
          "type": "string"
         }
        },
        "required": [
         "values"
        ]
       }
      }
     }
    }
   }
  },
  "/api/link/outputs": {
   "get": {
    "tags": [
     "Plant link"
    ],
    "summary": "The model's results for the plant",
    "description": "What the plant link publishes: whether a run goes, the output number and simulated time, the heat's speed and casting temperature, the pool and metallurgical lengths (maximum and centre), the shells at the mould exit, the surface temperatures at the unbending point, the end of the cage, the pyrometers and the ends of the cooling zones. A value the model does not have now is null.",
    "responses": {
     "200": {
      "description": "results",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "running": {
           "type": "boolean"
          },
          "output": {
           "type": "integer"
          },
          "simulated": {
           "type": "number",
           "nullable": true
          },
          "speed": {
           "type": "number"
          },
          "tcast": {
           "type": "number"
          },
          "poolLength": {
           "type": "number",
           "nullable": true
          },
          "poolLengthCenter": {
           "type": "number",
           "nullable": true
          },
          "metallurgicalLength": {
           "type": "number",
           "nullable": true
          },
          "metallurgicalLengthCenter": {
           "type": "number",
           "nullable": true
          },
          "shellSR": {
           "type": "number",
           "nullable": true
          },
          "shellLR": {
           "type": "number",
           "nullable": true
          },
          "unbendingTemperature": {
           "type": "number",
           "nullable": true
          },
          "endCageTemperature": {
           "type": "number",
           "nullable": true
          },
          "unbendingPoint": {
           "type": "number"
          },
          "pyrometers": {
           "type": "array",
           "items": {
            "type": "number",
            "nullable": true
           }
          },
          "zoneEndTemperatures": {
           "type": "array",
           "items": {
            "type": "number",
            "nullable": true
           }
          }
         }
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/link/report": {
   "post": {
    "tags": [
     "Plant link"
    ],
    "summary": "A report of the plant link",
    "description": "The gateway's messages join the model's message list and log: kind M, W or E, a code from 560 to 579, one line of at most 1000 characters.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "reported",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "reported": {
           "type": "boolean"
          }
         }
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "kind": {
          "type": "string",
          "enum": [
           "M",
           "W",
           "E"
          ]
         },
         "code": {
          "type": "integer",
          "minimum": 560,
          "maximum": 579
         },
         "text": {
          "type": "string"
         }
        },
        "required": [
         "kind",
         "code",
         "text"
        ]
       }
      }
     }
    }
   }
  },
  "/api/control": {
   "get": {
    "tags": [
     "Cooling control"
    ],
    "summary": "Cooling control state",
    "description": "The cooling mode, whether the set-points fell back, and per zone the target, the computed surface temperature, the set-point, the actual and curve flows and the limits; `history=1` adds the set-points of the run so far.",
    "responses": {
     "200": {
      "description": "control",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "mode": {
           "type": "string"
          },
          "fallback": {
           "type": "boolean"
          },
          "zones": {
           "type": "array",
           "items": {
            "type": "object",
            "properties": {
             "zone": {
              "type": "integer"
             },
             "target": {
              "type": "number"
             },
             "computed": {
              "type": "number"
             },
             "setPoint": {
              "type": "number"
             },
             "flow": {
              "type": "number"
             },
             "curve": {
              "type": "number"
             },
             "low": {
              "type": "number"
             },
             "high": {
              "type": "number"
             },
             "atLimit": {
              "type": "boolean"
             }
            }
           }
          }
         }
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "parameters": [
     {
      "name": "history",
      "in": "query",
      "required": false,
      "description": "1: add the run's set-points",
      "schema": {
       "type": "integer",
       "enum": [
        0,
        1
       ]
      }
     }
    ]
   },
   "post": {
    "tags": [
     "Cooling control"
    ],
    "summary": "Choose the mode, edit targets",
    "description": "Chooses the cooling mode (a running simulation takes it at its next output) and edits the targets and the loops' parameters.",
    "security": [
     {
      "token": []
     }
    ],
    "responses": {
     "200": {
      "description": "control",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "400": {
      "$ref": "#/components/responses/BadRequest"
     },
     "403": {
      "$ref": "#/components/responses/Refused"
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    },
    "requestBody": {
     "required": true,
     "content": {
      "application/json": {
       "schema": {
        "type": "object",
        "properties": {
         "mode": {
          "type": "string"
         },
         "parameters": {
          "type": "object"
         },
         "zones": {
          "type": "array",
          "items": {
           "type": "object"
          }
         }
        }
       }
      }
     }
    }
   }
  },
  "/api/quality": {
   "get": {
    "tags": [
     "Quality"
    ],
    "summary": "Quality and soft reduction",
    "description": "The last evaluation: soft-reduction window and segments, quality indicators and their groups, the last hour.",
    "responses": {
     "200": {
      "description": "quality",
      "content": {
       "application/json": {
        "schema": {
         "type": "object",
         "properties": {
          "output": {
           "type": "integer"
          },
          "softReduction": {
           "type": "object",
           "properties": {
            "window": {
             "type": "object",
             "properties": {
              "start": {
               "type": "number",
               "nullable": true
              },
              "end": {
               "type": "number",
               "nullable": true
              }
             }
            }
           }
          },
          "indicators": {
           "type": "array",
           "items": {
            "type": "object"
           }
          },
          "groups": {
           "type": "array",
           "items": {
            "type": "object"
           }
          }
         }
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/quality/report": {
   "get": {
    "tags": [
     "Quality"
    ],
    "summary": "Heat's quality report",
    "description": "The heat's report as a page to print.",
    "responses": {
     "200": {
      "description": "the report",
      "content": {
       "text/html": {
        "schema": {
         "type": "string"
        }
       }
      }
     },
     "503": {
      "$ref": "#/components/responses/NoModel"
     }
    }
   }
  },
  "/api/sweeps": {
   "get": {
    "tags": [
     "Sweeps"
    ],
    "summary": "Parameter studies",
    "description": "The sweeps found in the output folder.",
    "responses": {
     "200": {
      "description": "sweeps",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     }
    }
   }
  },
  "/api/sweeps/{sweep}": {
   "get": {
    "tags": [
     "Sweeps"
    ],
    "summary": "One parameter study",
    "description": "A sweep's plan, runs and results.",
    "responses": {
     "200": {
      "description": "sweep",
      "content": {
       "application/json": {
        "schema": {
         "type": "object"
        }
       }
      }
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     }
    },
    "parameters": [
     {
      "name": "sweep",
      "in": "path",
      "required": true,
      "description": "the sweep's name",
      "schema": {
       "type": "string"
      },
      "example": "sweep-1"
     }
    ]
   }
  },
  "/api/sweeps/{sweep}/plots/{plot}": {
   "get": {
    "tags": [
     "Sweeps"
    ],
    "summary": "A plot of a study",
    "description": "One plot file of a sweep.",
    "responses": {
     "200": {
      "description": "the plot",
      "content": {
       "image/png": {
        "schema": {
         "type": "string",
         "format": "binary"
        }
       }
      }
     },
     "404": {
      "$ref": "#/components/responses/NotFound"
     }
    },
    "parameters": [
     {
      "name": "sweep",
      "in": "path",
      "required": true,
      "description": "the sweep's name",
      "schema": {
       "type": "string"
      },
      "example": "sweep-1"
     },
     {
      "name": "plot",
      "in": "path",
      "required": true,
      "description": "the plot's file name",
      "schema": {
       "type": "string"
      },
      "example": "ml-speed.png"
     }
    ]
   }
  }
 }
})json";
  // The same static string on every call; the reference stays valid after return because the
  // object has static storage duration.
  return document;
}

}  // namespace tavora
